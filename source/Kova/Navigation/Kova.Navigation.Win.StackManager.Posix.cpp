#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

// Natively no stage or screen has a window: any stage will do, the container
// is known by the view that hosts the screens, and no screen window is ever
// attached, so the window calls below have nothing to act on.

bool TWinStackManager::IsPlatformStage(TKovaStage*) {
  KOVA_TRACK();
  return true;
}

uint64_t TWinStackManager::ContainerHandleOf(TKovaStage* AStage) {
  KOVA_TRACK();
  TKovaControl* container = AStage->ContentView() ? static_cast<TKovaControl*>(AStage->ContentView()) : AStage;
  return reinterpret_cast<uint64_t>(container);
}

void TWinStackManager::FocusStage(TKovaStage*) { KOVA_TRACK(); }

void TWinStackManager::ShowNativeWindow(uint64_t, bool) { KOVA_TRACK(); }

void TWinStackManager::PlaceInContainer(uint64_t, uint64_t) { KOVA_TRACK(); }

void TWinStackManager::TakeOutOfContainer(uint64_t) { KOVA_TRACK(); }

void TWinStackManager::SizeNativeWindow(uint64_t, int, int) { KOVA_TRACK(); }

void TWinStackManager::ClientSizeOf(uint64_t, int& AWidth, int& AHeight) {
  KOVA_TRACK();
  AWidth = 0;
  AHeight = 0;
}

}  // namespace Kova
