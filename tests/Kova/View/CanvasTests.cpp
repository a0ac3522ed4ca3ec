/*
 * Drives a canvas whose drawing hooks write text lines, so a whole paint can be compared as a list
 * of strings. Draw calls first become entries in the canvas's instruction list, and Paint() then
 * replays that list through the Do... hooks into Drawn. The tests contrast the immediate use,
 * where a paint starts from an empty list, with the retained use, where the list stays until it is
 * cleared. PaintRequests is set back to zero just before a step whose requests are checked,
 * because earlier calls may have raised it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"
#include "Kova.View.Canvas.h"

namespace Kova {
namespace {

// A back end that writes each hook call as one line instead of drawing.
class TRecordingCanvas : public TKovaCanvas {
public:
  using TKovaCanvas::TKovaCanvas;
  std::vector<std::string> Drawn;
  int Clears = 0;
  int PaintRequests = 0;
  // The answer CanDraw() gives. With false, Paint() replays nothing and only asks for another
  // paint.
  bool Ready = true;
  // Runs inside the DoPaint() hook, so a test can draw or throw from there without another
  // subclass. It is separate from the canvas's own OnPaint event.
  std::function<void()> OnDoPaint;

  void InvalidatePaint() override {
    ++PaintRequests;
    // The base call has to stay: the override only counts, while NeedsPaint() depends on what the
    // base class does with the request.
    TKovaCanvas::InvalidatePaint();
  }
  bool CanDraw() override { return Ready; }
  void DoClear() override { ++Clears; }
  void DoPaint() override {
    if (OnDoPaint) OnDoPaint();
  }
  void DoDrawLine(KovaPoints x1, KovaPoints y1, KovaPoints x2, KovaPoints y2, TAlphaColor color,
                  KovaPoints width) override {
    // %g drops trailing zeros, so a width of 1.0 appears as "1" and 3.25 stays "3.25". %08X keeps
    // the leading zeros of a colour, which makes it eight digits long.
    Drawn.push_back(Format("line %g %g %g %g %08X %g", x1, y1, x2, y2, color, width));
  }
  void DoDrawRect(KovaPoints x, KovaPoints y, KovaPoints w, KovaPoints h, TAlphaColor color,
                  KovaPoints width) override {
    Drawn.push_back(Format("rect %g %g %g %g %08X %g", x, y, w, h, color, width));
  }
  void DoDrawCircle(KovaPoints cx, KovaPoints cy, KovaPoints r, TAlphaColor color, KovaPoints width) override {
    Drawn.push_back(Format("circle %g %g %g %08X %g", cx, cy, r, color, width));
  }
  void DoDrawEllipse(KovaPoints x, KovaPoints y, KovaPoints w, KovaPoints h, TAlphaColor color,
                     KovaPoints width) override {
    Drawn.push_back(Format("ellipse %g %g %g %g %08X %g", x, y, w, h, color, width));
  }
  void DoDrawFilledRect(KovaPoints x, KovaPoints y, KovaPoints w, KovaPoints h, TAlphaColor fill) override {
    Drawn.push_back(Format("filled rect %g %g %g %g %08X", x, y, w, h, fill));
  }
  void DoDrawFilledCircle(KovaPoints cx, KovaPoints cy, KovaPoints r, TAlphaColor fill) override {
    Drawn.push_back(Format("filled circle %g %g %g %08X", cx, cy, r, fill));
  }
  void DoDrawFilledEllipse(KovaPoints x, KovaPoints y, KovaPoints w, KovaPoints h, TAlphaColor fill) override {
    Drawn.push_back(Format("filled ellipse %g %g %g %g %08X", x, y, w, h, fill));
  }
  void DoDrawText(const std::string& text, KovaPoints x, KovaPoints y, KovaPoints size, TAlphaColor color) override {
    Drawn.push_back(Format("text %s %g %g %g %08X", text, x, y, size, color));
  }
  void DoDrawIcon(const std::string& name, KovaPoints cx, KovaPoints cy, KovaPoints size,
                  TAlphaColor color) override {
    Drawn.push_back(Format("icon %s %g %g %g %08X", name, cx, cy, size, color));
  }
};

using Lines = std::vector<std::string>;

class Canvas : public testing::Test {
protected:
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  // Declared after root because its initializer calls root.get(), and members are initialized in
  // the order of declaration.
  TRecordingCanvas* canvas = New<TRecordingCanvas>(root.get(), 0, 0, 200, 100);
};

TEST_F(Canvas, EveryCallIsReplayedAsRecordedInPointsWithTheStrokeOfItsTime) {
  EXPECT_EQ(canvas->StrokeColor(), 0xFF000000u);
  EXPECT_EQ(canvas->StrokeWidth(), 1.0);
  EXPECT_FALSE(canvas->RetainInstructions);
  EXPECT_EQ(canvas->Width(), 200);

  // OnPaint runs before the DoPaint() hook: in the expected list its shapes come ahead of the text
  // and the icon that OnDoPaint draws.
  canvas->OnPaint = [&](TCoreObject* sender) {
    EXPECT_EQ(sender, canvas);
    canvas->DrawLine(0.5, 1, 2, 3.25);
    // A stroke setter affects later calls only. The line above keeps the default FF000000 at width
    // 1, while the rectangle, circle and ellipse below carry FF112233 at 2.5. The filled shapes
    // bring their own colour and take nothing from the stroke.
    canvas->StrokeColor(0xFF112233);
    canvas->StrokeWidth(2.5);
    canvas->DrawRect(1, 2, 3, 4);
    canvas->DrawCircle(5, 6, 7);
    canvas->DrawEllipse(1, 2, 3, 4);
    canvas->DrawFilledRect(1, 2, 3, 4, 0x80FF0000);
    canvas->DrawFilledCircle(5, 6, 7, 0x8000FF00);
    canvas->DrawFilledEllipse(1, 2, 3, 4, 0x800000FF);
  };
  canvas->OnDoPaint = [&] {
    std::string text = "Hola";
    canvas->DrawText(text, 10, 20, 14, 0xFFFFFFFF);
    text = "changed";  // the instruction keeps its own copy
    canvas->DrawIcon("star", 30, 40, 24, 0xFF00FF00);
  };
  canvas->PaintRequests = 0;
  canvas->Paint();
  EXPECT_EQ(canvas->Drawn, (Lines{"line 0.5 1 2 3.25 FF000000 1", "rect 1 2 3 4 FF112233 2.5",
                                  "circle 5 6 7 FF112233 2.5", "ellipse 1 2 3 4 FF112233 2.5",
                                  "filled rect 1 2 3 4 80FF0000", "filled circle 5 6 7 8000FF00",
                                  "filled ellipse 1 2 3 4 800000FF", "text Hola 10 20 14 FFFFFFFF",
                                  "icon star 30 40 24 FF00FF00"}));
  EXPECT_EQ(canvas->PaintRequests, 0);  // calls made while painting ask for no repaint
  EXPECT_EQ(canvas->Clears, 1);
}

TEST_F(Canvas, ImmediateUseDrawsOnlyWhatThePaintRecords) {
  canvas->PaintRequests = 0;
  canvas->DrawLine(9, 9, 9, 9);  // outside a paint: recorded, asks for a paint
  EXPECT_EQ(canvas->Instructions().size(), 1u);
  EXPECT_EQ(canvas->PaintRequests, 1);
  EXPECT_TRUE(canvas->NeedsPaint());
  canvas->OnDoPaint = [&] { canvas->DrawCircle(1, 1, 1); };
  // With RetainInstructions off, each paint drops what was recorded before it. The 9 9 9 9 line is
  // therefore never drawn, and two paints give two circles and two clears.
  canvas->Paint();
  canvas->Paint();
  EXPECT_EQ(canvas->Drawn, (Lines{"circle 1 1 1 FF000000 1", "circle 1 1 1 FF000000 1"}));
  EXPECT_EQ(canvas->Clears, 2);
  // The last paint's circle is still in the list: the list is emptied when a paint starts, not
  // when it ends.
  EXPECT_EQ(canvas->Instructions().size(), 1u);
}

TEST_F(Canvas, RetainedUseReplaysTheWholeListUntilItIsCleared) {
  canvas->RetainInstructions = true;
  canvas->DrawLine(1, 1, 2, 2);
  canvas->Paint();
  canvas->DrawRect(3, 3, 4, 4);
  canvas->Paint();
  // Drawn adds up over both paints. The first replays the line, the second replays the line and
  // the new rectangle, which makes three entries.
  EXPECT_EQ(canvas->Drawn, (Lines{"line 1 1 2 2 FF000000 1", "line 1 1 2 2 FF000000 1", "rect 3 3 4 4 FF000000 1"}));
  EXPECT_EQ(canvas->Clears, 0);

  canvas->Drawn.clear();
  // ClearInstructions() empties the list without touching the surface, so Clears stays 0. Clear()
  // further down empties the list and also calls DoClear() once, and neither step of Clear() asks
  // for a repaint.
  canvas->ClearInstructions();
  EXPECT_EQ(canvas->Clears, 0);
  canvas->Paint();
  EXPECT_TRUE(canvas->Drawn.empty());
  canvas->DrawLine(5, 5, 6, 6);
  canvas->PaintRequests = 0;
  canvas->Clear();
  EXPECT_EQ(canvas->Clears, 1);
  EXPECT_TRUE(canvas->Instructions().empty());
  EXPECT_EQ(canvas->PaintRequests, 0);
}

TEST_F(Canvas, APaintThatCannotHappenNowLeavesTheListAlone) {
  canvas->DrawLine(1, 1, 2, 2);
  bool painted = false;
  canvas->OnPaint = [&](TCoreObject*) { painted = true; };

  // Inside the bracket Paint() returns without dropping the recorded line and without a new
  // request.
  canvas->BeginUpdate();
  canvas->PaintRequests = 0;
  canvas->Paint();
  EXPECT_EQ(canvas->Instructions().size(), 1u);
  EXPECT_EQ(canvas->PaintRequests, 0);
  canvas->EndUpdate();  // a paint was pending: the bracket's end paints

  EXPECT_TRUE(painted);
  painted = false;
  // The paint run by EndUpdate() emptied the list, so this line is the single instruction counted
  // below.
  canvas->DrawLine(1, 1, 2, 2);
  canvas->Ready = false;
  canvas->PaintRequests = 0;
  canvas->Paint();
  EXPECT_EQ(canvas->PaintRequests, 1);  // only asks again
  EXPECT_FALSE(painted);
  EXPECT_EQ(canvas->Instructions().size(), 1u);
  // Still empty although EndUpdate() painted: that paint discarded the first line, and its OnPaint
  // handler recorded nothing new.
  EXPECT_TRUE(canvas->Drawn.empty());
}

TEST_F(Canvas, AFailingPaintEndsThePaintingState) {
  // If the painting state outlived the exception, the DrawLine() below would count as a call made
  // during a paint, and PaintRequests would stay 0.
  canvas->OnDoPaint = [] { throw std::runtime_error("hook failed"); };
  EXPECT_THROW(canvas->Paint(), std::runtime_error);
  canvas->PaintRequests = 0;
  canvas->DrawLine(1, 1, 2, 2);
  EXPECT_EQ(canvas->PaintRequests, 1);  // outside a paint again
}

}  // namespace
}  // namespace Kova
