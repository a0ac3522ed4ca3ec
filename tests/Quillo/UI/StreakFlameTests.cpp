/*
 * Checks how the streak flame paints without opening a window: painting leaves a list of
 * instructions, which are replayed on a canvas that writes down each drawing call as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.View.Layout.h"
#include "Quillo.UI.StreakFlame.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;

// A canvas that keeps the squares and icons its drawing hooks are given.
class TRecordingCanvas : public TQuilloCanvasBase {
public:
  using TQuilloCanvasBase::TQuilloCanvasBase;

  void DoDrawFilledRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                        TAlphaColor AColor) override {
    // The colour is eight hex digits with alpha first, so opaque white reads FFFFFFFF.
    Drawn.push_back(Format("rect %g %g %g %g %08X", X, Y, AWidth, AHeight, AColor));
  }
  void DoDrawIcon(const std::string& AName, KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ASize,
                  TAlphaColor AColor) override {
    Drawn.push_back(Format("icon %s %g %g %g %08X", AName, ACenterX, ACenterY, ASize, AColor));
  }
  std::vector<std::string> Drawn;
};

TEST(StreakFlame, IsTheHeatmapsPinkFlameAtItsSizeCentredOnItsBarsColour) {
  TOwnedPtr<TKovaRuntime> root{New<Testing::TTestRoot>()};
  auto* bar = New<TKovaLayout>(root.get(), 0, 0, 300, 44);
  bar->SetColor(0xFFFFFFFF);
  auto* flame = New<TStreakFlame>(root.get());
  flame->SetParent(bar);
  flame->SetBounds(14, 0, 27, 44);
  flame->SetFlameSize(27);
  flame->DoPaint();
  auto* replay = New<TRecordingCanvas>(root.get());
  for (const auto& instruction : flame->Instructions()) instruction->Execute(replay);
  // The order counts: the fill in the bar's white comes first, or it would hide the icon. The
  // centre is half the bounds, 27 / 2 = 13.5 and 44 / 2 = 22, relative to the flame, so its left
  // of 14 does not appear.
  EXPECT_EQ(replay->Drawn, (std::vector<std::string>{"rect 0 0 27 44 FFFFFFFF", "icon flame 13.5 22 27 FFF43F6F"}));
}

}  // namespace
}  // namespace Quillo
