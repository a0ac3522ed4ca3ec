/*
 * Paints the flame anew each time: the old instructions go, a fill covers the whole control, then
 * the icon lies over it; a new size only asks for that repaint.
 */
#include "Quillo.UI.StreakFlame.h"

#include "Quillo.UI.ActivityHeatmap.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {
constexpr TAlphaColor kNoColorBehind = 0xFFFFFFFF;
}  // namespace

void TStreakFlame::SetFlameSize(KovaPoints AValue) {
  KOVA_TRACK();
  if (AValue == FFlameSize) return;
  FFlameSize = AValue;
  InvalidatePaint();
}

void TStreakFlame::DoPaint() {
  KOVA_TRACK();
  TQuilloCanvasBase::DoPaint();
  ClearInstructions();
  TAlphaColor behind = 0;
  // A colour of 0 counts as none, so the climb goes on past it.
  for (const TKovaControl* ancestor = Parent(); ancestor && behind == 0; ancestor = ancestor->Parent())
    behind = ancestor->Color();
  DrawFilledRect(0, 0, Width(), Height(), behind ? behind : kNoColorBehind);
  DrawIcon(TActivityHeatmap::FlameIcon, Width() / 2, Height() / 2, FFlameSize, TActivityHeatmap::FlameColor);
}

}  // namespace Quillo
