#pragma once
// TKovaFont: the font of a control: family name, size in points, style,
// colour and weight, and text measuring with a small cache.
//  - Every change of a property empties the cache and then calls OnChanged.
//  - MeasureText caches up to 256 texts per font, the least recently used going
//    first; the key holds the font's name, size (one decimal), bold and italic
//    flags and weight, the text and the maximum width without decimals, so
//    widths that print alike share an entry.
//  - MeasureChar keeps each character's width in a dictionary that holds
//    widths at one size only: a change of the font or of the size it measures
//    at starts it afresh.
//  - DoMeasureText and DoMeasureChar are the platform's seam; here they answer
//    estimates from the size alone (a character is 0.6 x size wide, a line
//    1.2 x size high).
//  - FitFontSize searches for the largest size that fits, wrapped at the box's
//    width or on one line, and leaves the font's own size as it found it,
//    without a change notice.
// A control owns its font (New<TKovaFont>, freed with Free); a control handed
// a font that another control owns takes a copy of it instead.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.View.Types.h"

namespace Kova {

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyleSet = TSet<TFontStyle, uint8_t>;

enum TFontWeight : uint8_t { fwThin, fwExtraLight, fwLight, fwRegular, fwMedium, fwSemiBold, fwBold, fwExtraBold, fwBlack };

struct TKovaTextMetrics {
  KovaPoints Width = 0;
  KovaPoints Height = 0;
  int LineCount = 0;
};

class TKovaControl;

// How FitFontSize lets the text stand: wrapped at the box's width, or on one line.
enum TFontFit : uint8_t { ffWrapped, ffOneLine };

class TKovaFont : public TCoreObject {
public:
  TKovaFont();

  const std::string& Name() const { return FName; }
  void Name(const std::string& value) { SetName(value); }
  KovaPoints Size() const { return FSize; }
  void Size(KovaPoints value) { SetSize(value); }
  TFontStyleSet Style() const { return FStyle; }
  void Style(TFontStyleSet value) { SetStyle(value); }
  TAlphaColor Color() const { return FColor; }
  void Color(TAlphaColor value) { SetColor(value); }
  TFontWeight Weight() const { return FWeight; }
  void Weight(TFontWeight value) { SetWeight(value); }
  void OnChanged(TNotifyEvent value) { FOnChanged = std::move(value); }

  void SetName(const std::string& value);
  void SetSize(KovaPoints value);
  void SetStyle(TFontStyleSet value);
  void SetColor(TAlphaColor value);
  void SetWeight(TFontWeight value);

  // Copies name, size, style, colour and weight; nil does nothing. Neither
  // empties the cache nor calls OnChanged.
  virtual void Assign(const TKovaFont* Source);
  // Nothing here; platform fonts take the system's message font.
  virtual void SetToSystemDefault();

  // An empty text measures (0, 1.2 x size, 1) and is not cached.
  TKovaTextMetrics MeasureText(const std::string& AText, KovaPoints AMaxWidth);
  // A width no line reaches: measured at it, a text stays on one line.
  static constexpr KovaPoints OneLineWidth = 100000;

  // The largest size in [AMinSize, AMaxSize] at which the text fits into
  // AMaxWidth x AMaxHeight. A minimum that is not above 0 or not finite counts
  // as 1, and so does a maximum that is not a number.
  //  - ffWrapped: to within half a point; AMinSize when nothing fits.
  //  - ffOneLine: the text on one line, to half a point; 0 when nothing fits.
  KovaPoints FitFontSize(const std::string& AText, KovaPoints AMaxWidth, KovaPoints AMaxHeight, KovaPoints AMinSize,
                         KovaPoints AMaxSize, TFontFit AFit = ffWrapped);
  // "name|size|style|weight": the font's part of a cache key.
  std::string GetCacheKey() const;
  int CachedTextCount() const { return static_cast<int>(FStringCache.size()); }
  // DoMeasureChar, asked once per character while the font stays as it is.
  KovaPoints MeasureChar(char16_t AChar);
  int CachedCharCount() const { return static_cast<int>(FCharWidths.size()); }

  // Estimates; platform fonts measure for real and fall back to these.
  virtual TKovaTextMetrics DoMeasureText(const std::string& AText, KovaPoints AMaxWidth);
  virtual KovaPoints DoMeasureChar(char16_t AChar);

protected:
  void DoChanged();
  void InvalidateCache();
  // On a hit the entry becomes the most recently used.
  bool GetStringFromCache(const std::string& AKey, TKovaTextMetrics& AMetrics);
  void AddStringToCache(const std::string& AKey, const TKovaTextMetrics& AMetrics);

private:
  static constexpr int FStringCacheMaxSize = 256;

  std::string FName;
  KovaPoints FSize = 0;
  TFontStyleSet FStyle;
  TAlphaColor FColor = 0xFF000000;
  TFontWeight FWeight = fwRegular;
  TNotifyEvent FOnChanged;
  // The control that owns the font, nil while none does; set by the control.
  friend class TKovaControl;
  const TKovaControl* FHolder = nullptr;
  // The size the character widths were measured at; 0 while there are none.
  KovaPoints FCharWidthCacheBaseSize = 0;
  std::unordered_map<char16_t, KovaPoints> FCharWidths;
  // Key and metrics, least recently used first.
  std::vector<std::pair<std::string, TKovaTextMetrics>> FStringCache;
};

}  // namespace Kova
