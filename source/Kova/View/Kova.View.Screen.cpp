#include "Kova.View.Screen.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaScreen::TKovaScreen(TKovaObject* AOwner) : TKovaLayout(AOwner) { KOVA_TRACK("TKovaScreen.Create"); }

void TKovaScreen::EnsureBuilt() {
  KOVA_TRACK("TKovaScreen.EnsureBuilt");
  if (FIsBuilt) return;
  DisableAlign();
  try {
    BuildUI();
  } catch (...) {
    EnableAlign();
    throw;
  }
  FIsBuilt = true;
  EnableAlign();
}

void TKovaScreen::BuildUI() { KOVA_TRACK("TKovaScreen.BuildUI"); }

uint64_t TKovaScreen::GetNativeHandle() {
  KOVA_TRACK("TKovaScreen.GetNativeHandle");
  return 0;
}

void TKovaScreen::CreateWnd() { KOVA_TRACK("TKovaScreen.CreateWnd"); }

void TKovaScreen::DestroyWnd() { KOVA_TRACK("TKovaScreen.DestroyWnd"); }

TKovaControl* TKovaScreen::GetNativeParentControl() const {
  KOVA_TRACK("TKovaScreen.GetNativeParentControl");
  return nullptr;
}

}  // namespace Kova
