/*
 * Checks the debugging helpers that report where controls lie: one sums positions up the parent
 * chain, one walks a tree, and the logging calls build on both. The fixture makes a small tree
 * with known offsets, and TLogCapture collects the lines written during its lifetime. ScaleFactor
 * and ZoomFactor are shared by the whole program, so the fixture sets them for a test and puts
 * them back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.Dev.ControlDebugger.h"
#include "Kova.Dev.Logger.h"
#include "Kova.View.Control.h"
#include "Kova.View.Points.h"
#include "TestRoot.h"

namespace Kova {
namespace {

// A stage at (0, 0) holding a parent at (10, 20) holding a control at (5, 7).
class ControlDebugger : public testing::Test {
protected:
  ControlDebugger() {
    // Both factors at 1 make pixels equal to points, so a test that leaves them alone sees the
    // same numbers twice. FScale and FZoom already hold the earlier values here, since member
    // initializers run before the constructor body.
    ScaleFactor = 1;
    ZoomFactor = 1;
    stage = New<TKovaControl>(root.get(), 0, 0, 400, 300);
    parent = Place("Parent", stage, 10, 20);
    control = Place("Control", parent, 5, 7);
  }
  ~ControlDebugger() override {
    ScaleFactor = FScale;
    ZoomFactor = FZoom;
  }
  TKovaControl* Place(const std::string& AName, TKovaControl* AParent, KovaPoints ALeading, KovaPoints ATop) {
    // The stage is passed as the owner of each control made here, while the parent set below
    // decides the place in the tree.
    auto* made = New<TKovaControl>(stage, ALeading, ATop, 50, 40);
    made->Name(AName);
    made->SetParent(AParent);
    return made;
  }

  TOwnedPtr<Testing::TTestRoot> root{New<Testing::TTestRoot>()};
  TKovaControl* stage = nullptr;
  TKovaControl* parent = nullptr;
  TKovaControl* control = nullptr;

private:
  double FScale = ScaleFactor;
  double FZoom = ZoomFactor;
};

TEST_F(ControlDebugger, TheAbsolutePositionSumsTheChainInPointsAndPixels) {
  // The offsets add up to 10 + 5 = 15 and 20 + 7 = 27 points. The combined factor is 0.6 x 1.5 =
  // 0.9, so the pixels are 13.5 and 24.3, logged as 14 and 24.
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  KovaPoints x = -1;
  KovaPoints y = -1;
  TControlDebugger::GetAbsolutePosition(control, x, y);
  EXPECT_EQ((std::vector<double>{x, y}), (std::vector<double>{15, 27}));
  TLogCapture capture;
  TControlDebugger::LogControlPosition(control, "");
  // A null control writes no line, which is why one line is expected from two calls.
  TControlDebugger::LogControlPosition(nullptr, "");
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"  Absolute position: [KP:15.0,27.0; Px:14,24]"});
}

TEST_F(ControlDebugger, TheTreeIsWalkedDepthFirstWithTwoBlanksALevel) {
  TKovaControl* second = Place("Second", stage, 1, 1);
  // Hidden on purpose: the walk visits invisible controls as well.
  second->Visible(false);
  std::vector<std::string> visits;
  TControlDebugger::VisitTree(stage, 0, [&visits](TKovaControl* AControl, const std::string& APrefix) {
    visits.push_back(APrefix + "|" + AControl->Name());
  });
  EXPECT_EQ(visits, (std::vector<std::string>{"|", "  |Parent", "    |Control", "  |Second"}));
  // One position line a control, in the same order.
  TLogCapture capture;
  TControlDebugger::LogControlTree(stage, 0);
  TControlDebugger::LogControlTree(nullptr, 0);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"  Absolute position: [KP:0.0,0.0; Px:0,0]",
                                                       "  Absolute position: [KP:10.0,20.0; Px:10,20]",
                                                       "  Absolute position: [KP:15.0,27.0; Px:15,27]",
                                                       "  Absolute position: [KP:1.0,1.0; Px:1,1]"}));
}

// The runtime's unit points the facade at the debugger.
TEST_F(ControlDebugger, AStateChangeLogsTheTreeOfAControl) {
  TLogCapture capture;
  // The walk starts at the given control, so the stage has no line. The positions still count from
  // the top of the chain, as the 15,27 of the child shows.
  DevLogger->LogStateChange("Resize", "", parent, true);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"Resize", "=== Control positions after Resize ===",
                                                       "  Absolute position: [KP:10.0,20.0; Px:10,20]",
                                                       "  Absolute position: [KP:15.0,27.0; Px:15,27]",
                                                       std::string(46, '=')}));
}

}  // namespace
}  // namespace Kova
