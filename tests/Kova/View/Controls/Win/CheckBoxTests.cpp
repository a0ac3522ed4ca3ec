/*
 * Clicks, sets and reparents real check box windows and compares four things at once: the native
 * mark, Checked, State and the number of change events. The fixture's CheckBox makes a box without
 * a parent, so its window appears at SetParent, and its change handler counts into one counter
 * shared by the boxes of a test. Seen gathers the four values into a TSeen, so that a control that
 * disagrees with its own window fails in a single comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kova.View.Win.CheckBox.h"
#include "ControlWindows.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::TCapture;

// What a check box shows: the native mark, Checked, State and the change
// events so far.
struct TSeen {
  LRESULT Mark;
  bool Checked;
  TCheckBoxState State;
  int Changes;
  // Compares the four members, so an unexpected event fails a test even when the mark is right.
  bool operator==(const TSeen&) const = default;
};

// GoogleTest finds this by its name and argument type, and uses it to print a readable value when
// a comparison fails.
void PrintTo(const TSeen& ASeen, std::ostream* AOut) {
  *AOut << "{mark " << ASeen.Mark << ", checked " << ASeen.Checked << ", state " << int(ASeen.State) << ", changes "
        << ASeen.Changes << "}";
}

class WinCheckBoxes : public Testing::ControlWindows {
protected:
  // A left click as the input queue delivers it.
  static void Click(HWND AHandle) {
    PostMessageW(AHandle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    PostMessageW(AHandle, WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
    PumpMessages();
  }
  static LRESULT NativeMark(TKovaControl* AControl) { return SendMessageW(WindowOf(AControl), BM_GETCHECK, 0, 0); }
  // A check box without a parent, counting its change events.
  TWinCheckBox* CheckBox(KovaPoints ATop = 10) {
    auto* box = Make<TWinCheckBox>(nullptr, 10, ATop, 150, 24);
    box->Caption("Sound");
    // Counts into the fixture, not per box: a test that goes through several cases has to set
    // changes back to 0 itself.
    box->OnChange = [this](TCoreObject*) { ++changes; };
    return box;
  }
  TSeen Seen(TWinCheckBox* ABox) const { return {NativeMark(ABox), ABox->Checked(), ABox->State(), changes}; }

  int changes = 0;
};

// The expected values are complete styles. From the default 0x50010023, caLeading removes 0x20 and
// WordWrap adds 0x2000, while AllowGrayed exchanges the last digit, 3 for 6, so the old value has
// to be cleared and not just added to.
TEST_F(WinCheckBoxes, TheWindowStyleFollowsTheSettingsBeforeAndAfterTheWindowIsMade) {
  struct Case {
    const char* Name;
    std::function<void(TWinCheckBox*)> Set;
    LONG_PTR Style;
  };
  const Case cases[] = {
      {"defaults", [](TWinCheckBox*) {}, 0x50010023},
      {"AllowGrayed", [](TWinCheckBox* b) { b->AllowGrayed(true); }, 0x50010026},
      {"caLeading", [](TWinCheckBox* b) { b->Alignment(caLeading); }, 0x50010003},
      {"WordWrap", [](TWinCheckBox* b) { b->WordWrap(true); }, 0x50012023},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWinCheckBox* before = CheckBox();
    c.Set(before);
    before->SetParent(View);
    EXPECT_EQ(StyleOf(before), c.Style);
    EXPECT_EQ(GetWindowLongPtrW(WindowOf(before), GWL_EXSTYLE), WS_EX_TRANSPARENT);
    TWinCheckBox* after = CheckBox();
    after->SetParent(View);
    c.Set(after);
    EXPECT_EQ(StyleOf(after), c.Style);
  }
}

// Without AllowGrayed a click switches between checked and unchecked; with it the grayed state
// comes in between. A grayed box reports Checked as false, although its mark is neither checked
// nor unchecked.
TEST_F(WinCheckBoxes, AUsersClicksStepTheBoxAndRaiseOneChangeEach) {
  struct Case {
    bool AllowGrayed;
    std::vector<TSeen> AfterEachClick;
  };
  const Case cases[] = {
      {false, {{BST_CHECKED, true, cbChecked, 1}, {BST_UNCHECKED, false, cbUnchecked, 2}}},
      {true,
       {{BST_CHECKED, true, cbChecked, 1},
        {BST_INDETERMINATE, false, cbGrayed, 2},
        {BST_UNCHECKED, false, cbUnchecked, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.AllowGrayed);
    changes = 0;
    TWinCheckBox* box = CheckBox();
    box->AllowGrayed(c.AllowGrayed);
    box->SetParent(View);
    for (const TSeen& expected : c.AfterEachClick) {
      Click(WindowOf(box));
      EXPECT_EQ(Seen(box), expected);
    }
  }
}

// The box is first checked in four different ways, then changed through Checked. If one of those
// ways left the control's stored value behind the native mark, Checked(false) would look like no
// change and be dropped.
TEST_F(WinCheckBoxes, SetCheckedChangesTheMarkHoweverItWasSetBefore) {
  struct Case {
    const char* Name;
    std::function<void(TWinCheckBox*)> Check;
  };
  const Case cases[] = {
      {"a user's click", [](TWinCheckBox* b) { Click(WindowOf(b)); }},
      {"SetState", [](TWinCheckBox* b) { b->State(cbChecked); }},
      {"UpdateCheckedWithoutEvent", [](TWinCheckBox* b) { b->UpdateCheckedWithoutEvent(true); }},
      {"SetChecked", [](TWinCheckBox* b) { b->Checked(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWinCheckBox* box = CheckBox();
    box->SetParent(View);
    c.Check(box);
    ASSERT_EQ(NativeMark(box), BST_CHECKED);
    // Discards events from the way the box was checked, so the counts 1 and 2 below belong to the
    // two Checked calls.
    changes = 0;
    box->Checked(false);
    EXPECT_EQ(Seen(box), (TSeen{BST_UNCHECKED, false, cbUnchecked, 1}));
    box->Checked(true);
    EXPECT_EQ(Seen(box), (TSeen{BST_CHECKED, true, cbChecked, 2}));
  }
}

TEST_F(WinCheckBoxes, StateAndAllowGrayedChangeTheMarkWithoutAnEvent) {
  TWinCheckBox* box = CheckBox();
  box->AllowGrayed(true);
  box->SetParent(View);
  box->State(cbGrayed);
  EXPECT_EQ(Seen(box), (TSeen{BST_INDETERMINATE, false, cbGrayed, 0}));
  box->State(cbChecked);
  EXPECT_EQ(Seen(box), (TSeen{BST_CHECKED, true, cbChecked, 0}));
  box->State(cbGrayed);
  // Grayed is no longer allowed, so the box falls back to unchecked, again without an event.
  box->AllowGrayed(false);
  EXPECT_EQ(Seen(box), (TSeen{BST_UNCHECKED, false, cbUnchecked, 0}));
  // A handler that reads the box finds the mark it is told of.
  box->OnChange = [&](TCoreObject*) { EXPECT_TRUE(box->Checked()); };
  // The box is unchecked at this point, so this is a real change and calls the handler, in which
  // Checked has to be true already.
  box->Checked(true);
}

// Two clicks take the box through checked to grayed, and the text is changed on the window itself.
// Both exist first in the window, so the control has to keep them when the window goes.
TEST_F(WinCheckBoxes, ClickedStateAndCaptionOutliveTheWindow) {
  TWinCheckBox* box = CheckBox();
  box->AllowGrayed(true);
  box->SetParent(View);
  Click(WindowOf(box));
  Click(WindowOf(box));
  SetWindowTextW(WindowOf(box), L"Typed");
  box->SetParent(nullptr);
  EXPECT_EQ(WindowOf(box), nullptr);
  EXPECT_EQ(box->State(), cbGrayed);
  EXPECT_EQ(box->Caption(), "Typed");
  box->SetParent(View);
  // The count is still the 2 from the clicks: giving the new window its mark raises no event.
  EXPECT_EQ(Seen(box), (TSeen{BST_INDETERMINATE, false, cbGrayed, 2}));
  EXPECT_EQ(box->Caption(), "Typed");
}

TEST_F(WinCheckBoxes, AKeyTheStageConsumesNeverReachesTheBox) {
  ConsumeSpaceAtTheStage();
  TWinCheckBox* box = CheckBox();
  box->SetParent(View);
  // A native check box changes on the release of Space, so withholding just the press would not be
  // enough.
  for (UINT message : {WM_KEYDOWN, WM_KEYUP}) PostMessageW(WindowOf(box), message, VK_SPACE, 0);
  PumpMessages();
  EXPECT_EQ(StageKeys, (std::vector<uint16_t>{VK_SPACE, VK_SPACE}));
  EXPECT_EQ(Seen(box), (TSeen{BST_UNCHECKED, false, cbUnchecked, 0}));
}

TEST_F(WinCheckBoxes, UncheckedCheckedAndGrayedBoxesLookApart) {
  std::vector<TWinCheckBox*> boxes;
  const TCheckBoxState states[] = {cbUnchecked, cbChecked, cbGrayed};
  for (int i = 0; i < 3; ++i) {
    TWinCheckBox* box = CheckBox(10 + 30 * i);
    box->AllowGrayed(true);
    box->Caption(i == 0 ? "Unchecked" : i == 1 ? "Checked" : "Grayed");
    box->SetParent(View);
    box->State(states[i]);
    boxes.push_back(box);
  }
  PumpMessages(500);
  // Saves a picture for inspection if the environment variable names a folder; the checks below do
  // not depend on it.
  if (const char* folder = std::getenv("KOVA_SCREENSHOT")) TCapture(WindowOf(View)).Save(std::string(folder) + "/check-boxes.bmp");
  // The caption side (BS_LEFTTEXT) is alike; the boxes' pictures are not.
  std::vector<std::vector<uint32_t>> pictures;
  for (TWinCheckBox* box : boxes) {
    const TCapture shot(WindowOf(box));
    std::vector<uint32_t> box16;
    // Takes the last 18 columns over the full height, where the box is drawn: for a width of 150,
    // columns 132 to 149. The captions differ in their words, so comparing whole pictures would
    // find a difference even between identical marks.
    for (int x = shot.Width - 18; x < shot.Width; ++x)
      for (int y = 0; y < shot.Height; ++y) box16.push_back(shot.Rgb(x, y));
    pictures.push_back(box16);
  }
  // Three comparisons are needed, since two unequal neighbours say nothing about the first and the
  // last.
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
}

}  // namespace
}  // namespace Kova
