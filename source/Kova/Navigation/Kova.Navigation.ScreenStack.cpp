#include "Kova.Navigation.ScreenStack.h"

#include "Kova.View.Screen.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaScreenStack::~TKovaScreenStack() {
  KOVA_TRACK("TKovaScreenStack.Destroy");
  Clear();
}

TKovaScreen* TKovaScreenStack::Current() const {
  KOVA_TRACK("TKovaScreenStack.Current");
  return FStack.empty() ? nullptr : FStack.back();
}

void TKovaScreenStack::Push(TKovaScreen* AScreen) {
  KOVA_TRACK("TKovaScreenStack.Push");
  FStack.push_back(AScreen);
}

void TKovaScreenStack::Clear() {
  KOVA_TRACK("TKovaScreenStack.Clear");
  if (FOwnsScreens)
    for (auto screen = FStack.rbegin(); screen != FStack.rend(); ++screen) (*screen)->Free();
  FStack.clear();
}

}  // namespace Kova
