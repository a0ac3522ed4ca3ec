/*
 * Makes the developer screen's five kinds of control from the Win classes. BuildUI and
 * CreateTabMemo call these methods and work through the base types, so the signatures must stay
 * the same as in the Posix definitions of the same methods.
 */
#include "kova.view.devscreen.h"

#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.Canvas.h"
#include "Kova.View.Win.Layout.h"
#include "Kova.View.Win.Memo.h"
#include "Kova.View.Win.PageControl.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaLayout* TKovaDevScreen::NewLayout(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinLayout>(AOwner);
}

TKovaButton* TKovaDevScreen::NewButton(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinButton>(AOwner);
}

TKovaCanvas* TKovaDevScreen::NewCanvas(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinCanvas>(AOwner);
}

TKovaPageControl* TKovaDevScreen::NewPageControl(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinPageControl>(AOwner);
}

TKovaMemo* TKovaDevScreen::NewMemo(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinMemo>(AOwner);
}

}  // namespace Kova
