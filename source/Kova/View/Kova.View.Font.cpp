#include "Kova.View.Font.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr double LineHeightFactor = 1.2;
constexpr double CharWidthFactor = 0.6;

// Stores a value that differs and tells whether it did; NaN never equals
// itself, so it always counts as a change.
template <class T>
bool StoreIfChanged(T& AField, const T& AValue) {
  if (AValue == AField) return false;
  AField = AValue;
  return true;
}
}  // namespace

TKovaFont::TKovaFont() { KOVA_TRACK(); }

void TKovaFont::SetName(const std::string& value) {
  KOVA_TRACK();
  if (StoreIfChanged(FName, value)) DoChanged();
}

void TKovaFont::SetSize(KovaPoints value) {
  KOVA_TRACK();
  if (StoreIfChanged(FSize, value)) DoChanged();
}

void TKovaFont::SetStyle(TFontStyleSet value) {
  KOVA_TRACK();
  if (StoreIfChanged(FStyle, value)) DoChanged();
}

void TKovaFont::SetColor(TAlphaColor value) {
  KOVA_TRACK();
  if (StoreIfChanged(FColor, value)) DoChanged();
}

void TKovaFont::SetWeight(TFontWeight value) {
  KOVA_TRACK();
  if (StoreIfChanged(FWeight, value)) DoChanged();
}

void TKovaFont::Assign(const TKovaFont* Source) {
  KOVA_TRACK();
  if (!Source) return;
  FName = Source->FName;
  FSize = Source->FSize;
  FStyle = Source->FStyle;
  FColor = Source->FColor;
  FWeight = Source->FWeight;
}

void TKovaFont::SetToSystemDefault() { KOVA_TRACK(); }

void TKovaFont::DoChanged() {
  KOVA_TRACK();
  InvalidateCache();
  if (FOnChanged) FOnChanged(this);
}

void TKovaFont::InvalidateCache() {
  KOVA_TRACK();
  FStringCache.clear();
  FCharWidths.clear();
  FCharWidthCacheBaseSize = 0;
}

KovaPoints TKovaFont::MeasureChar(char16_t AChar) {
  KOVA_TRACK();
  // FitFontSize moves the size without a change notice.
  if (FCharWidthCacheBaseSize != FSize) {
    FCharWidths.clear();
    FCharWidthCacheBaseSize = FSize;
  }
  const auto found = FCharWidths.find(AChar);
  if (found != FCharWidths.end()) return found->second;
  const KovaPoints width = DoMeasureChar(AChar);
  FCharWidths.emplace(AChar, width);
  return width;
}

std::string TKovaFont::GetCacheKey() const {
  KOVA_TRACK();
  const int style = (FStyle.Contains(fsBold) ? 1 : 0) + (FStyle.Contains(fsItalic) ? 2 : 0);
  return FName + Format("|%.1f|%d|%d", FSize, style, static_cast<int>(FWeight));
}

TKovaTextMetrics TKovaFont::MeasureText(const std::string& AText, KovaPoints AMaxWidth) {
  KOVA_TRACK();
  if (AText.empty()) return TKovaTextMetrics{0, FSize * LineHeightFactor, 1};
  // Joined rather than formatted, so a text holding a NUL keeps its whole key.
  const std::string key = GetCacheKey() + '\x01' + AText + '\x01' + Format("%.0f", AMaxWidth);
  TKovaTextMetrics metrics;
  if (GetStringFromCache(key, metrics)) return metrics;
  metrics = DoMeasureText(AText, AMaxWidth);
  AddStringToCache(key, metrics);
  return metrics;
}

bool TKovaFont::GetStringFromCache(const std::string& AKey, TKovaTextMetrics& AMetrics) {
  KOVA_TRACK();
  const auto found =
      std::find_if(FStringCache.begin(), FStringCache.end(), [&](const auto& entry) { return entry.first == AKey; });
  if (found == FStringCache.end()) return false;
  AMetrics = found->second;
  std::rotate(found, found + 1, FStringCache.end());
  return true;
}

void TKovaFont::AddStringToCache(const std::string& AKey, const TKovaTextMetrics& AMetrics) {
  KOVA_TRACK();
  while (static_cast<int>(FStringCache.size()) >= FStringCacheMaxSize) FStringCache.erase(FStringCache.begin());
  FStringCache.emplace_back(AKey, AMetrics);
}

KovaPoints TKovaFont::FitFontSize(const std::string& AText, KovaPoints AMaxWidth, KovaPoints AMaxHeight,
                                  KovaPoints AMinSize, KovaPoints AMaxSize, TFontFit AFit) {
  KOVA_TRACK();
  // From a size of 0 the doubling below would never grow, and a maximum that
  // is not a number would never stop it in a box everything fits into.
  if (!(AMinSize > 0) || !std::isfinite(AMinSize)) AMinSize = 1;
  if (std::isnan(AMaxSize)) AMaxSize = 1;
  const bool oneLine = AFit == ffOneLine;
  if (AMaxWidth <= 0 || AMaxHeight <= 0) return oneLine ? 0 : AMinSize;

  // The search writes the size directly, so no change event runs and the
  // cache keeps serving sizes that print alike.
  struct TSizeRestorer {
    KovaPoints& Size;
    const KovaPoints Saved;
    ~TSizeRestorer() { Size = Saved; }
  } restorer{FSize, FSize};
  const auto measure = [&](KovaPoints ASize) {
    FSize = ASize;
    return MeasureText(AText, oneLine ? OneLineWidth : AMaxWidth);
  };
  const auto fits = [&](KovaPoints ASize) {
    const TKovaTextMetrics m = measure(ASize);
    return m.Width <= AMaxWidth && m.Height <= AMaxHeight;
  };
  if (oneLine) {
    // A line grows about in step with its size: start from the size that step
    // gives and go down by half points until the line really fits.
    const KovaPoints probe = restorer.Saved > 0 ? restorer.Saved : AMinSize;
    const TKovaTextMetrics atProbe = measure(probe);
    KovaPoints size = AMaxSize;
    if (atProbe.Width > 0) size = std::min(size, probe * AMaxWidth / atProbe.Width);
    if (atProbe.Height > 0) size = std::min(size, probe * AMaxHeight / atProbe.Height);
    size = std::floor(size * 2) / 2;
    // Half a point down from an unbounded size is that size again.
    if (std::isinf(size)) return fits(size) ? size : 0;
    for (; size >= AMinSize; size -= 0.5)
      if (fits(size)) return size;
    return 0;
  }
  if (AMinSize >= AMaxSize) return AMinSize;

  KovaPoints best = AMinSize;
  KovaPoints size = AMinSize;
  while (fits(size)) {
    best = size;
    if (size == AMaxSize) return AMaxSize;
    size = std::min(2 * size, AMaxSize);
  }
  // size does not fit and never passes the maximum; best is the largest size
  // seen to fit, or the minimum when none did.
  KovaPoints high = size;
  while (high - best > 0.5) {
    const KovaPoints mid = (best + high) / 2;
    if (fits(mid))
      best = mid;
    else
      high = mid;
  }
  return best;
}

TKovaTextMetrics TKovaFont::DoMeasureText(const std::string& AText, KovaPoints AMaxWidth) {
  KOVA_TRACK();
  TKovaTextMetrics metrics{0, FSize * LineHeightFactor, 1};
  if (AText.empty()) return metrics;
  metrics.Width = static_cast<double>(Utf8ToUtf16(AText).size()) * FSize * CharWidthFactor;
  if (AMaxWidth > 0 && metrics.Width > AMaxWidth) {
    metrics.LineCount = static_cast<int>(std::min<double>(std::ceil(metrics.Width / AMaxWidth), INT_MAX));
    metrics.Height *= metrics.LineCount;
    metrics.Width = AMaxWidth;
  }
  return metrics;
}

KovaPoints TKovaFont::DoMeasureChar(char16_t AChar) {
  KOVA_TRACK();
  switch (AChar) {
    case u' ': case u'!': case u'\'': case u',': case u'.': case u'1': case u':': case u';': case u'i': case u'l':
      return 0.3 * FSize;
    case u'M': case u'W': case u'm': case u'w':
      return 0.9 * FSize;
    default:
      return CharWidthFactor * FSize;
  }
}

}  // namespace Kova
