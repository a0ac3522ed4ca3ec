#include "Kova.View.ModelCanvas.h"

#include "zorit.tracking.h"

namespace Kova {

void TKovaModelCanvas::DoClear() { KOVA_TRACK_CHECKED("TKovaModelCanvas.DoClear"); }

void TKovaModelCanvas::DoDrawLine(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawLine");
}

void TKovaModelCanvas::DoDrawRect(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawRect");
}

void TKovaModelCanvas::DoDrawCircle(KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawCircle");
}

void TKovaModelCanvas::DoDrawEllipse(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawEllipse");
}

void TKovaModelCanvas::DoDrawFilledRect(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawFilledRect");
}

void TKovaModelCanvas::DoDrawFilledCircle(KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawFilledCircle");
}

void TKovaModelCanvas::DoDrawFilledEllipse(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawFilledEllipse");
}

void TKovaModelCanvas::DoDrawText(const std::string&, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawText");
}

void TKovaModelCanvas::DoDrawIcon(const std::string&, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK_CHECKED("TKovaModelCanvas.DoDrawIcon");
}

void TKovaModelCanvas::DoPaint() { KOVA_TRACK_CHECKED("TKovaModelCanvas.DoPaint"); }

}  // namespace Kova
