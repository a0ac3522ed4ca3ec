/*
 * Maps an icon name to the text to draw and an icon size to a font height, without any Win32 call.
 * A name passes through GetMaterialCodepoint into GetIconText, while GetFontHeight stands apart;
 * the only state is the constant table.
 */
#include "Kova.View.Win.Icon.h"

#include <map>

#include "Kova.Platform.Math.h"
#include "Kova.View.Points.h"
#include "zorit.tracking.h"

namespace Kova {

int TWinIcon::GetMaterialCodepoint(const std::string& AIconName) {
  KOVA_TRACK();
  static const std::map<std::string, int> codepoints = {
      {"flame", 0xEF55},    {"star", 0xF09A},     {"home", 0xE9B2},   {"play", 0xE037},
      {"chart", 0xE26B},    {"settings", 0xE8B8}, {"checkmark", 0xE5CA}, {"xmark", 0xE5CD},
      {"arrow.back", 0xE5C4}, {"search", 0xE8B6}, {"plus", 0xE145},   {"trash", 0xE92E},
      {"edit", 0xF097},     {"person", 0xF0D3},   {"bell", 0xE7F5},   {"heart", 0xE87E}};
  const auto it = codepoints.find(AIconName);
  return it == codepoints.end() ? 0 : it->second;
}

std::u16string TWinIcon::GetIconText(const std::string& AIconName) {
  KOVA_TRACK();
  // Every code point of the table lies in the Basic Multilingual Plane.
  const int codepoint = GetMaterialCodepoint(AIconName);
  return codepoint ? std::u16string(1, static_cast<char16_t>(codepoint)) : u"?";
}

int TWinIcon::GetFontHeight(KovaPoints AIconSize) {
  KOVA_TRACK();
  // Halves go to the even neighbour: a zoomed size of 12.5 gives 12, one of 13.5 gives 14.
  return static_cast<int>(RoundHalfEven(TZoomHelper::ApplyZoom(AIconSize)));
}

}  // namespace Kova
