#pragma once
// TQuilloHomeScreen: the "home" tab ("quillo.home"): a subtitle and a "Play"
// button that switches to the play tab, both at fixed places whatever the
// window's size, on the product's cream. Main thread only.
#include "Quillo.UI.Controls.h"

namespace Quillo {

class TQuilloHomeScreen : public TQuilloScreenBase {
public:
  static constexpr const char* Route = "quillo.home";

  using TQuilloScreenBase::TQuilloScreenBase;

  void BuildUI() override;

private:
  void StartClick();

  Kova::TKovaLabel* FSubtitleLabel = nullptr;
  Kova::TKovaButton* FStartButton = nullptr;
};

}  // namespace Quillo
