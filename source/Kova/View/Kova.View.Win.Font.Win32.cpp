/*
 * Turns a font's name, size, weight and style into GDI fonts, for showing text in a window and for
 * measuring it. Both uses start from MakeLogFont, so shown and measured text agree in face, height
 * and weight. A font given to a window is kept in a property of that window until the next
 * ApplyToHandle or ReleaseFromHandle deletes it. Measuring selects a short-lived font into the
 * screen context instead, and falls back to the base class when that fails.
 */
#include "Kova.View.Win.Font.h"

#include <algorithm>
#include <cstdlib>

#include "Kova.Platform.Fonts.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kFontProperty[] = L"KovaFont";

// The screen device context with a measuring font selected, for one
// measurement; everything is put back and freed when it goes.
class TMeasuringContext {
public:
  explicit TMeasuringContext(const LOGFONTW& AFont) : FDC(GetDC(nullptr)) {
    if (!FDC) return;
    FFont = CreateFontHandle(AFont);
    if (FFont) FPrevious = SelectObject(FDC, FFont);
  }
  ~TMeasuringContext() {
    // A font must not be deleted while a context has it selected, so the previous one goes back
    // first and the context is released last.
    if (FFont) {
      SelectObject(FDC, FPrevious);
      DeleteFontHandle(FFont);
    }
    if (FDC) ReleaseDC(nullptr, FDC);
  }
  TMeasuringContext(const TMeasuringContext&) = delete;
  TMeasuringContext& operator=(const TMeasuringContext&) = delete;

  // False without a context or a font: the caller falls back to the estimate.
  bool Ready() const { return FFont != nullptr; }
  HDC DC() const { return FDC; }

private:
  HDC FDC;
  HFONT FFont = nullptr;
  HGDIOBJ FPrevious = nullptr;
};
}  // namespace

void TWinFont::AfterConstruction() {
  KOVA_TRACK();
  TKovaFont::AfterConstruction();
  // The virtual setter of the whole object, so not in the constructor.
  SetToSystemDefault();
}

void TWinFont::SetToSystemDefault() {
  KOVA_TRACK();
  NONCLIENTMETRICSW metrics{};
  // cbSize tells the system which layout it is given; a build whose structure lacks the later
  // padded-border member stops here.
  static_assert(sizeof(metrics) == 504, "the metrics of Windows Vista and later");
  metrics.cbSize = sizeof(metrics);
  TFontStyleSet style;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    const LOGFONTW& font = metrics.lfMessageFont;
    SetName(FromWide(font.lfFaceName));
    SetSize(WinPointsHelper().PixelsToPointsRaw(std::abs(font.lfHeight)));
    // A weight of 600 leaves fsBold off, 700 and above sets it; Weight itself is not set here.
    if (font.lfWeight >= FW_BOLD) style.Include(fsBold);
    if (font.lfItalic) style.Include(fsItalic);
    if (font.lfUnderline) style.Include(fsUnderline);
    if (font.lfStrikeOut) style.Include(fsStrikeOut);
  } else {
    SetName("Segoe UI");
    SetSize(11);
  }
  SetStyle(style);
}

uint16_t TWinFont::FontWeightToWin(TFontWeight AWeight) {
  KOVA_TRACK();
  // Relies on the enum running from the lightest weight up without gaps: ordinal 0 gives 100,
  // ordinal 3 gives 400 (FW_NORMAL).
  return static_cast<uint16_t>((static_cast<int>(AWeight) + 1) * 100);
}

std::string TWinFont::GetEffectiveFontName() const {
  KOVA_TRACK();
  if (!SameText(Name(), "Nunito")) return Name();
  switch (Weight()) {
    case fwThin: case fwExtraLight: return "Nunito ExtraLight";
    case fwLight: return "Nunito Light";
    case fwSemiBold: return "Nunito SemiBold";
    case fwExtraBold: return "Nunito ExtraBold";
    case fwBlack: return "Nunito Black";
    default: return "Nunito";
  }
}

// For Nunito, weights such as light or black are already in the family name, so GDI is asked for
// normal and adds no boldness of its own. With other fonts fsBold counts only while the weight is
// regular: a light font with fsBold stays light.
int TWinFont::GetEffectiveWeight() const {
  KOVA_TRACK();
  const bool boldRegular = Weight() == fwRegular && Style().Contains(fsBold);
  if (SameText(Name(), "Nunito")) return (Weight() == fwBold || boldRegular) ? FW_BOLD : FW_NORMAL;
  return boldRegular ? FW_BOLD : FontWeightToWin(Weight());
}

LOGFONTW TWinFont::MakeLogFont(bool AWithLines) const {
  KOVA_TRACK();
  LOGFONTW font{};
  // A negative height asks for the character height; a positive one would include the internal
  // leading and give smaller letters.
  font.lfHeight = -WinPointsHelper().PointsToPixels(Size());
  font.lfWeight = GetEffectiveWeight();
  font.lfItalic = Style().Contains(fsItalic);
  font.lfUnderline = AWithLines && Style().Contains(fsUnderline);
  font.lfStrikeOut = AWithLines && Style().Contains(fsStrikeOut);
  font.lfCharSet = DEFAULT_CHARSET;
  // At most 31 characters are copied, so the zeroed structure keeps its terminator.
  const std::wstring face = ToWide(GetEffectiveFontName()).substr(0, LF_FACESIZE - 1);
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

// The returned font stays the window's; the caller must not delete it. The old font is deleted
// only after WM_SETFONT, because the window draws with it until then.
HFONT TWinFont::ApplyToHandle(HWND AHandle) {
  KOVA_TRACK();
  if (!AHandle) return nullptr;
  HFONT font = CreateFontHandle(MakeLogFont(true));
  HFONT previous = static_cast<HFONT>(GetPropW(AHandle, kFontProperty));
  // A font of 0 makes the window use the system font.
  SendMessageW(AHandle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (font)
    SetPropW(AHandle, kFontProperty, font);
  else
    RemovePropW(AHandle, kFontProperty);
  DeleteFontHandle(previous);
  return font;
}

void TWinFont::ReleaseFromHandle(HWND AHandle) {
  KOVA_TRACK();
  if (!AHandle) return;
  // Taking the property away hands back the font, so a second call finds none. The window is not
  // told, which suits one that is going away.
  DeleteFontHandle(static_cast<HFONT>(RemovePropW(AHandle, kFontProperty)));
}

TKovaTextMetrics TWinFont::DoMeasureText(const std::string& AText, KovaPoints AMaxWidth) {
  KOVA_TRACK();
  // An empty text has the estimate's height, and nothing to draw.
  if (AText.empty()) return TKovaFont::DoMeasureText(AText, AMaxWidth);
  TMeasuringContext context(MakeLogFont(false));
  if (!context.Ready()) return TKovaFont::DoMeasureText(AText, AMaxWidth);
  HDC dc = context.DC();
  const TWinPointsHelper& points = WinPointsHelper();
  const std::wstring text = ToWide(AText);
  TKovaTextMetrics metrics{0, 0, 1};

  if (AMaxWidth <= 0) {
    RECT rect{0, 0, 10000, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    // The ink: without the space before the first and after the last glyph.
    int width = rect.right - rect.left;
    ABC abc{};
    // With an extent of 50, a leading space of 2 and a trailing one of -1 (an overhang), the width
    // is 49. Where the font has no such widths the call fails and the extent stands.
    if (GetCharABCWidthsW(dc, text.front(), text.front(), &abc)) width -= abc.abcA;
    if (GetCharABCWidthsW(dc, text.back(), text.back(), &abc)) width -= abc.abcC;
    metrics.Width = points.PixelsToPoints(width);
    metrics.Height = points.PixelsToPoints(rect.bottom - rect.top);
    return metrics;
  }
  RECT rect{0, 0, points.PointsToPixels(AMaxWidth), 0};
  // A word wider than the limit widens the rectangle, so Width can exceed AMaxWidth.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_WORDBREAK);
  // One line's height, which only the line count of wrapped text needs.
  SIZE lineSize{};
  GetTextExtentPoint32W(dc, L"Wg", 2, &lineSize);
  const int lineHeight = lineSize.cy;
  const int height = rect.bottom - rect.top;
  metrics.Width = points.PixelsToPoints(rect.right - rect.left);
  metrics.Height = points.PixelsToPoints(height);
  // A height of 48 with lines of 16 gives 3; when the line could not be measured, the count stays
  // 1.
  if (lineHeight > 0)
    metrics.LineCount = static_cast<int>(std::max<int64_t>(1, RoundHalfEven(static_cast<double>(height) / lineHeight)));
  return metrics;
}

// Gives the advance width, side spaces included, unlike the ink width of a single-line text.
KovaPoints TWinFont::DoMeasureChar(char16_t AChar) {
  KOVA_TRACK();
  TMeasuringContext context(MakeLogFont(false));
  SIZE size{};
  const wchar_t character = static_cast<wchar_t>(AChar);
  if (!context.Ready() || !GetTextExtentPoint32W(context.DC(), &character, 1, &size))
    return TKovaFont::DoMeasureChar(AChar);
  return WinPointsHelper().PixelsToPoints(size.cx);
}

}  // namespace Kova
