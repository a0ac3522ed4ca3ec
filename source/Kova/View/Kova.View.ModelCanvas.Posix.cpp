/*
 * Gives each abstract hook of the canvas an empty body, which makes the class instantiable.
 * Recording and replay stay with the base class; a replayed instruction ends in one of these hooks
 * and changes nothing.
 */
#include "Kova.View.ModelCanvas.h"

#include "zorit.tracking.h"

namespace Kova {

// Clear empties the instruction list before it calls this hook, so nothing is left to do here.
void TKovaModelCanvas::DoClear() { KOVA_TRACK(); }

void TKovaModelCanvas::DoDrawLine(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawRect(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawCircle(KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawEllipse(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor, KovaPoints) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawFilledRect(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawFilledCircle(KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawFilledEllipse(KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawText(const std::string&, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK();
}

void TKovaModelCanvas::DoDrawIcon(const std::string&, KovaPoints, KovaPoints, KovaPoints, TAlphaColor) {
  KOVA_TRACK();
}

// Adds no instructions, so after an immediate paint the list holds just what OnPaint recorded.
void TKovaModelCanvas::DoPaint() { KOVA_TRACK(); }

}  // namespace Kova
