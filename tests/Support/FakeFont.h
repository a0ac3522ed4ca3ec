#pragma once
// A font that measures without a platform: each character is half the size
// wide and a line is the size high; text wider than a positive maximum width
// wraps onto as many lines as it needs at that width. It records every
// maximum width it was asked to measure at (the font's cache answers repeats).
#include <cmath>
#include <string>
#include <vector>

#include "Kova.View.Font.h"

namespace Kova::Testing {

class TFakeFont : public TKovaFont {
public:
  TKovaTextMetrics DoMeasureText(const std::string& AText, KovaPoints AMaxWidth) override {
    MaxWidths.push_back(AMaxWidth);
    const KovaPoints width = static_cast<KovaPoints>(AText.size()) * Size() / 2;
    if (AMaxWidth <= 0 || width <= AMaxWidth) return {width, Size(), 1};
    const int lines = static_cast<int>(std::ceil(width / AMaxWidth));
    return {AMaxWidth, lines * Size(), lines};
  }

  std::vector<KovaPoints> MaxWidths;
};

// A fake font of the size, ready to hand to a control.
inline TFakeFont* NewFakeFont(KovaPoints ASize) {
  auto* font = New<TFakeFont>();
  font->Size(ASize);
  return font;
}

}  // namespace Kova::Testing
