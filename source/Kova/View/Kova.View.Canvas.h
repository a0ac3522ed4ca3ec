#pragma once
// TKovaCanvas: the neutral drawing control. A drawing call does not draw: it
// records one instruction, in points as given, and asks for a repaint (unless
// a paint is running). A paint replays the list in recording order through the
// abstract Do* hooks, which a platform back end implements.
//  - Immediate use (the default): each paint empties the list and calls DoClear
//    first, so only what OnPaint and DoPaint record during that paint is drawn.
//  - Retained use (RetainInstructions): the list survives paints and grows
//    until Clear or ClearInstructions; every paint replays all of it.
//  - A paint during an update does nothing; a paint while CanDraw is false only
//    asks for another paint. Both leave the list as it is.
//  - Outline calls take the stroke colour and width current at the call.
// Main thread only.
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Kova.View.Control.h"
#include "zorit.tracking.h"

namespace Kova {

class TKovaCanvas;

// One recorded drawing call; Execute hands its values, unchanged, to one hook.
class TCanvasInstruction {
public:
  virtual ~TCanvasInstruction() = default;
  virtual void Execute(TKovaCanvas* Target) const = 0;
};

// One instruction kind: the values of its call, in the hook's parameter order.
// Kind names the kind for the tracking hooks.
template <class Kind, auto Hook, class... Values>
class TCanvasInstructionOf : public TCanvasInstruction {
public:
  explicit TCanvasInstructionOf(Values... AValues) : FValues(std::move(AValues)...) {}
  void Execute(TKovaCanvas* Target) const override {
    KOVA_TRACK(Kind::ExecuteName);
    std::apply([Target](const Values&... values) { (Target->*Hook)(values...); }, FValues);
  }

private:
  std::tuple<Values...> FValues;
};

using TCanvasInstructions = std::vector<std::unique_ptr<TCanvasInstruction>>;

class TKovaCanvas : public TKovaControl {
public:
  explicit TKovaCanvas(TKovaObject* AOwner);
  // Builds as the owner-only constructor does, then SetBounds.
  TKovaCanvas(TKovaObject* AOwner, KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight);

  TAlphaColor StrokeColor() const { return FStrokeColor; }
  void StrokeColor(TAlphaColor value) { SetStrokeColor(value); }
  KovaPoints StrokeWidth() const { return FStrokeWidth; }
  void StrokeWidth(KovaPoints value) { SetStrokeWidth(value); }
  const TCanvasInstructions& Instructions() const { return FInstructions; }
  bool RetainInstructions = false;
  // Called during every paint, before DoPaint.
  TNotifyEvent OnPaint;

  // Store a new value only; recorded instructions keep their own.
  virtual void SetStrokeColor(TAlphaColor Value);
  virtual void SetStrokeWidth(KovaPoints Value);

  // The back end's drawing hooks, called by the instructions at replay.
  virtual void DoClear() = 0;
  virtual void DoDrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2, TAlphaColor AStrokeColor,
                          KovaPoints AStrokeWidth) = 0;
  virtual void DoDrawRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                          TAlphaColor AStrokeColor, KovaPoints AStrokeWidth) = 0;
  virtual void DoDrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, TAlphaColor AStrokeColor,
                            KovaPoints AStrokeWidth) = 0;
  virtual void DoDrawEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                             TAlphaColor AStrokeColor, KovaPoints AStrokeWidth) = 0;
  virtual void DoDrawFilledRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                                TAlphaColor AFillColor) = 0;
  virtual void DoDrawFilledCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                                  TAlphaColor AFillColor) = 0;
  virtual void DoDrawFilledEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                                   TAlphaColor AFillColor) = 0;
  // Text with its top-left corner at (X, Y).
  virtual void DoDrawText(const std::string& AText, KovaPoints X, KovaPoints Y, KovaPoints AFontSize,
                          TAlphaColor AFontColor) = 0;
  // A named icon glyph centred on the point.
  virtual void DoDrawIcon(const std::string& AIconName, KovaPoints ACenterX, KovaPoints ACenterY,
                          KovaPoints AIconSize, TAlphaColor AIconColor) = 0;
  // The subclass's paint hook: after OnPaint, before the replay.
  virtual void DoPaint() = 0;

  // Empties the list, then DoClear. No repaint request.
  void Clear();
  void DrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2);
  void DrawRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight);
  void DrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius);
  void DrawEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight);
  void DrawFilledRect(KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight, TAlphaColor AFillColor);
  void DrawFilledCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, TAlphaColor AFillColor);
  void DrawFilledEllipse(KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight, TAlphaColor AFillColor);
  void DrawText(const std::string& AText, KovaPoints AX, KovaPoints AY, KovaPoints AFontSize, TAlphaColor AFontColor);
  void DrawIcon(const std::string& AIconName, KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints AIconSize,
                TAlphaColor AIconColor);
  // Every instruction, oldest first.
  void ReplayInstructions();
  // Empties the list only.
  void ClearInstructions();
  // Whether the drawing surface is ready.
  virtual bool CanDraw();

  // Does not paint child controls.
  void Paint() override;

private:
  void Record(std::unique_ptr<TCanvasInstruction> AInstruction);

  TCanvasInstructions FInstructions;
  bool FPainting = false;
  TAlphaColor FStrokeColor = 0xFF000000;
  KovaPoints FStrokeWidth = 1.0;
};

#define KOVA_CANVAS_INSTRUCTION(Name, Hook, ...)                                         \
  class Name final : public TCanvasInstructionOf<Name, &TKovaCanvas::Hook, __VA_ARGS__> { \
  public:                                                                                \
    using TCanvasInstructionOf::TCanvasInstructionOf;                                    \
    static constexpr const char* ExecuteName = #Name ".Execute";                         \
  }

// Outline kinds: geometry, stroke colour, stroke width.
KOVA_CANVAS_INSTRUCTION(TDrawLineInstruction, DoDrawLine, KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor,
                        KovaPoints);
KOVA_CANVAS_INSTRUCTION(TDrawRectInstruction, DoDrawRect, KovaPoints, KovaPoints, KovaPoints, KovaPoints, TAlphaColor,
                        KovaPoints);
KOVA_CANVAS_INSTRUCTION(TDrawCircleInstruction, DoDrawCircle, KovaPoints, KovaPoints, KovaPoints, TAlphaColor,
                        KovaPoints);
KOVA_CANVAS_INSTRUCTION(TDrawEllipseInstruction, DoDrawEllipse, KovaPoints, KovaPoints, KovaPoints, KovaPoints,
                        TAlphaColor, KovaPoints);
// Filled kinds: geometry, fill colour.
KOVA_CANVAS_INSTRUCTION(TDrawFilledRectInstruction, DoDrawFilledRect, KovaPoints, KovaPoints, KovaPoints, KovaPoints,
                        TAlphaColor);
KOVA_CANVAS_INSTRUCTION(TDrawFilledCircleInstruction, DoDrawFilledCircle, KovaPoints, KovaPoints, KovaPoints,
                        TAlphaColor);
KOVA_CANVAS_INSTRUCTION(TDrawFilledEllipseInstruction, DoDrawFilledEllipse, KovaPoints, KovaPoints, KovaPoints,
                        KovaPoints, TAlphaColor);
// Text and icons keep their own copy of the text.
KOVA_CANVAS_INSTRUCTION(TDrawTextInstruction, DoDrawText, std::string, KovaPoints, KovaPoints, KovaPoints, TAlphaColor);
KOVA_CANVAS_INSTRUCTION(TDrawIconInstruction, DoDrawIcon, std::string, KovaPoints, KovaPoints, KovaPoints, TAlphaColor);

#undef KOVA_CANVAS_INSTRUCTION

}  // namespace Kova
