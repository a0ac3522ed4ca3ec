/*
 * Renders text through GDI into a coverage mask and copies a finished raster to a device context.
 * Both directions use 32-bit top-down bitmaps, so rows have no padding and line up one to one with
 * the mask's bytes and the raster's pixels.
 */
#include "Kova.Animations.Raster.h"

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "zorit.tracking.h"

namespace Kova {

// The mask stays empty for empty text, a size of 0 or less, a text without extent or a bitmap that
// can't be made.
TTextMask RenderTextMask(const std::string& AText, int APixelSize) {
  KOVA_TRACK();
  TTextMask mask;
  const std::wstring text = ToWide(AText);
  if (text.empty() || APixelSize <= 0) return mask;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW face = metrics.lfMessageFont;
  // A negative height asks GDI for the character height, without the cell's internal leading.
  face.lfHeight = -APixelSize;
  // Grey-scale smoothing keeps the three colour channels equal; ClearType would give each its own
  // value, and one channel could not stand for the coverage.
  face.lfQuality = ANTIALIASED_QUALITY;
  HFONT font = CreateFontIndirectW(&face);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previousFont = SelectObject(dc, font);
  SIZE size{};
  TEXTMETRICW textMetrics{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  GetTextMetricsW(dc, &textMetrics);
  if (size.cx > 0 && size.cy > 0) {
    // White on black: any colour channel is the coverage.
    BITMAPINFO info{};
    // The negative height makes the rows run top-down.
    info.bmiHeader = {sizeof(info.bmiHeader), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
      HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, RGB(0, 0, 0));
      SetTextColor(dc, RGB(255, 255, 255));
      TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
      // GDI may batch its calls, so the text must be flushed before the bits are read directly.
      GdiFlush();
      mask.Width = size.cx;
      mask.Height = size.cy;
      mask.Ascent = textMetrics.tmAscent;
      const auto* pixels = static_cast<const uint32_t*>(bits);
      mask.Coverage.resize(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
      for (size_t i = 0; i < mask.Coverage.size(); ++i) mask.Coverage[i] = static_cast<uint8_t>((pixels[i] >> 8) & 0xFF);
      // A bitmap can't be deleted while it is selected into a device context.
      SelectObject(dc, previousBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  SelectObject(dc, previousFont);
  DeleteDC(dc);
  DeleteObject(font);
  return mask;
}

void PresentRaster(const TRaster& ARaster, TDeviceContext ADC) {
  KOVA_TRACK();
  if (!ADC) return;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(info.bmiHeader), ARaster.Width(), -ARaster.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // Copied one to one without scaling or blending; the alpha byte has no effect on the target.
  SetDIBitsToDevice(static_cast<HDC>(ADC), 0, 0, static_cast<DWORD>(ARaster.Width()),
                    static_cast<DWORD>(ARaster.Height()), 0, 0, 0, static_cast<UINT>(ARaster.Height()),
                    ARaster.Pixels(), &info, DIB_RGB_COLORS);
}

}  // namespace Kova
