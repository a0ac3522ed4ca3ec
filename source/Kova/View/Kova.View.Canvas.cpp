/*
 * Records drawing calls as instruction objects and replays them in order at paint time. The Draw
 * methods pack their arguments, and for outlines the current stroke, into an instruction that
 * Record appends to FInstructions, which owns it. Outside a paint, Record also asks for a repaint.
 * Paint then lets OnPaint and DoPaint record more before it executes the list.
 */
#include "Kova.View.Canvas.h"

#include "Kova.Platform.ScopeGuard.h"

namespace Kova {

TKovaCanvas::TKovaCanvas(TKovaObject* AOwner) : TKovaControl(AOwner) { KOVA_TRACK(); }

TKovaCanvas::TKovaCanvas(TKovaObject* AOwner, KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight)
    : TKovaCanvas(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(AX, AY, AWidth, AHeight);
}

// Read when an outline is recorded, so set it before the Draw call; the change alone asks for no
// repaint.
void TKovaCanvas::SetStrokeColor(TAlphaColor Value) {
  KOVA_TRACK();
  FStrokeColor = Value;
}

void TKovaCanvas::SetStrokeWidth(KovaPoints Value) {
  KOVA_TRACK();
  FStrokeWidth = Value;
}

// Also runs the DoClear hook, whereas ClearInstructions empties the list and nothing else.
void TKovaCanvas::Clear() {
  KOVA_TRACK();
  FInstructions.clear();
  DoClear();
}

void TKovaCanvas::Record(std::unique_ptr<TCanvasInstruction> AInstruction) {
  KOVA_TRACK();
  FInstructions.push_back(std::move(AInstruction));
  // Inside a paint the replay that follows draws it already.
  if (!FPainting) InvalidatePaint();
}

void TKovaCanvas::DrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawLineInstruction>(X1, Y1, X2, Y2, FStrokeColor, FStrokeWidth));
}

void TKovaCanvas::DrawRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawRectInstruction>(X, Y, AWidth, AHeight, FStrokeColor, FStrokeWidth));
}

void TKovaCanvas::DrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawCircleInstruction>(ACenterX, ACenterY, ARadius, FStrokeColor, FStrokeWidth));
}

void TKovaCanvas::DrawEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawEllipseInstruction>(X, Y, AWidth, AHeight, FStrokeColor, FStrokeWidth));
}

// Filled shapes take their colour as an argument and ignore the stroke colour and width.
void TKovaCanvas::DrawFilledRect(KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight,
                                 TAlphaColor AFillColor) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawFilledRectInstruction>(AX, AY, AWidth, AHeight, AFillColor));
}

void TKovaCanvas::DrawFilledCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                                   TAlphaColor AFillColor) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawFilledCircleInstruction>(ACenterX, ACenterY, ARadius, AFillColor));
}

void TKovaCanvas::DrawFilledEllipse(KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight,
                                    TAlphaColor AFillColor) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawFilledEllipseInstruction>(AX, AY, AWidth, AHeight, AFillColor));
}

void TKovaCanvas::DrawText(const std::string& AText, KovaPoints AX, KovaPoints AY, KovaPoints AFontSize,
                           TAlphaColor AFontColor) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawTextInstruction>(AText, AX, AY, AFontSize, AFontColor));
}

void TKovaCanvas::DrawIcon(const std::string& AIconName, KovaPoints ACenterX, KovaPoints ACenterY,
                           KovaPoints AIconSize, TAlphaColor AIconColor) {
  KOVA_TRACK();
  Record(std::make_unique<TDrawIconInstruction>(AIconName, ACenterX, ACenterY, AIconSize, AIconColor));
}

// The size is read anew each round. An instruction must not clear the list while it executes,
// since that would destroy it.
void TKovaCanvas::ReplayInstructions() {
  KOVA_TRACK();
  // By index: a hook may record more, which then replays too.
  for (size_t i = 0; i < FInstructions.size(); ++i) FInstructions[i]->Execute(this);
}

void TKovaCanvas::ClearInstructions() {
  KOVA_TRACK();
  FInstructions.clear();
}

bool TKovaCanvas::CanDraw() {
  KOVA_TRACK();
  return true;
}

void TKovaCanvas::Paint() {
  KOVA_TRACK();
  if (IsInUpdate()) return;
  // When drawing is not possible yet, another paint is requested and the recorded list stays
  // untouched.
  if (!CanDraw()) {
    InvalidatePaint();
    return;
  }
  // Set before the hooks run, so that what they record does not request the next paint.
  FPainting = true;
  // Resets the flag even when a hook throws; left true, it would stop later Draw calls from
  // requesting a repaint.
  TScopeGuard painted([this] { FPainting = false; });
  // Drawings made outside a paint reach the replay only with RetainInstructions. With it, what
  // OnPaint records adds up: five lines a paint make ten after the second.
  if (!RetainInstructions) Clear();
  if (OnPaint) OnPaint(this);
  DoPaint();
  ReplayInstructions();
}

}  // namespace Kova
