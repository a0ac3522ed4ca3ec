/*
 * Keeps screen pointers in a vector whose back is the top, with destruction going through Clear.
 */
#include "Kova.Navigation.ScreenStack.h"

#include "Kova.View.Screen.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaScreenStack::~TKovaScreenStack() {
  KOVA_TRACK();
  Clear();
}

TKovaScreen* TKovaScreenStack::Current() const {
  KOVA_TRACK();
  return FStack.empty() ? nullptr : FStack.back();
}

void TKovaScreenStack::Push(TKovaScreen* AScreen) {
  KOVA_TRACK();
  FStack.push_back(AScreen);
}

void TKovaScreenStack::Clear() {
  KOVA_TRACK();
  if (FOwnsScreens)
    for (auto screen = FStack.rbegin(); screen != FStack.rend(); ++screen) (*screen)->Free();
  // Emptied in both cases, so the destructor's Clear after an earlier one frees nothing twice.
  FStack.clear();
}

}  // namespace Kova
