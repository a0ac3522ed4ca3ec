/*
 * Makes the five kinds of control the developer screen is built from, using the view layer's own
 * classes, with model classes for canvas and memo. The shared screen code sees just the base
 * types; a program links either these definitions or the Win32 ones.
 */
#include "kova.view.devscreen.h"

#include "Kova.View.Button.h"
#include "Kova.View.Layout.h"
#include "Kova.View.ModelCanvas.h"
#include "Kova.View.ModelMemo.h"
#include "Kova.View.PageControl.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaLayout* TKovaDevScreen::NewLayout(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaLayout>(AOwner);
}

TKovaButton* TKovaDevScreen::NewButton(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaButton>(AOwner);
}

TKovaCanvas* TKovaDevScreen::NewCanvas(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaModelCanvas>(AOwner);
}

TKovaPageControl* TKovaDevScreen::NewPageControl(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaPageControl>(AOwner);
}

TKovaMemo* TKovaDevScreen::NewMemo(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaModelMemo>(AOwner);
}

}  // namespace Kova
