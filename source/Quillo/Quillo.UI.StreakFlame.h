#pragma once
// TStreakFlame: the flame beside the day streak, drawn on the canvas like the
// heatmap's flames: the same glyph in the same colour, centred, at its flame
// size in points, so it grows with the screen's scale like the text beside it.
// Its background is its nearest coloured ancestor's colour (white when none
// has one). Main thread only.
#include "Quillo.UI.Controls.h"

namespace Quillo {

class TStreakFlame : public TQuilloCanvasBase {
public:
  using TQuilloCanvasBase::TQuilloCanvasBase;

  Kova::KovaPoints FlameSize() const { return FFlameSize; }
  // Repaints when the size changes.
  void SetFlameSize(Kova::KovaPoints AValue);

  void DoPaint() override;

private:
  Kova::KovaPoints FFlameSize = 18;
};

}  // namespace Quillo
