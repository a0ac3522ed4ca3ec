#include "Kova.View.ModelCanvas.h"

#include "zorit.tracking.h"

namespace Kova {

void TKovaModelCanvas::DoClear() { KOVA_TRACK("TKovaModelCanvas.DoClear"); }

void TKovaModelCanvas::DoDrawLine(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawLine");
}

void TKovaModelCanvas::DoDrawRect(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawRect");
}

void TKovaModelCanvas::DoDrawCircle(KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawCircle");
}

void TKovaModelCanvas::DoDrawEllipse(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawEllipse");
}

void TKovaModelCanvas::DoDrawFilledRect(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawFilledRect");
}

void TKovaModelCanvas::DoDrawFilledCircle(KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawFilledCircle");
}

void TKovaModelCanvas::DoDrawFilledEllipse(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawFilledEllipse");
}

void TKovaModelCanvas::DoDrawText(const std::string&, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawText");
}

void TKovaModelCanvas::DoDrawIcon(const std::string&, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK("TKovaModelCanvas.DoDrawIcon");
}

void TKovaModelCanvas::DoPaint() { KOVA_TRACK("TKovaModelCanvas.DoPaint"); }

}  // namespace Kova
