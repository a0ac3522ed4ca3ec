#include "Quillo.UI.Controls.h"

#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

// An icon without a back end: it keeps its settings and draws nothing.
class TModelIcon : public TKovaIcon {
public:
  using TKovaIcon::TKovaIcon;
  void UpdateIcon() override { KOVA_TRACK("TModelIcon.UpdateIcon"); }
};

}  // namespace

TKovaLayout* TQuilloControls::NewLayout(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                                        KovaPoints AHeight) {
  KOVA_TRACK("TQuilloControls.NewLayout");
  return New<TKovaLayout>(AOwner, ALeading, ATop, AWidth, AHeight);
}

TKovaLabel* TQuilloControls::NewLabel(TKovaObject* AOwner) {
  KOVA_TRACK("TQuilloControls.NewLabel");
  return New<TKovaLabel>(AOwner);
}

TKovaIcon* TQuilloControls::NewIcon(TKovaObject* AOwner) {
  KOVA_TRACK("TQuilloControls.NewIcon");
  return New<TModelIcon>(AOwner);
}

TKovaButton* TQuilloControls::NewButton(TKovaObject* AOwner) {
  KOVA_TRACK("TQuilloControls.NewButton");
  return New<TKovaButton>(AOwner);
}

void TQuilloControls::BringToFront(TKovaLayout* ALayout) {
  KOVA_TRACK("TQuilloControls.BringToFront");
  (void)ALayout;
}

}  // namespace Quillo
