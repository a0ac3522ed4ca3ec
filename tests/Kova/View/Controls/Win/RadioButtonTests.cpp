/*
 * Checks radio buttons on real Win32 windows by comparing three accounts of the same state: the
 * mark the native button reports, the Checked property and the order of the OnChange events. The
 * fixture's Radio hooks up the event before it sets the parent, and Group builds on it to give a
 * known start with B checked and the events emptied. The tests then act in code or by posted mouse
 * messages and compare all buttons of a group, since checking one has to clear another. The last
 * test compares captured pixels instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kova.View.Win.RadioButton.h"
#include "ControlWindows.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::TCapture;
using TRadios = std::vector<TWinRadioButton*>;

class WinRadioButtons : public Testing::ControlWindows {
protected:
  // A left click as the input queue delivers it.
  static void Click(TKovaControl* AControl) {
    // The point 5, 7 lies inside the 150 x 24 button; a release outside it would not count as a
    // click.
    PostMessageW(WindowOf(AControl), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    PostMessageW(WindowOf(AControl), WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
    // Posted messages only wait in the queue. Both are handled here, so a caller can check marks
    // and events right after Click returns.
    PumpMessages();
  }
  // The native marks, and Checked, of the buttons in order.
  static std::vector<LRESULT> Marks(const TRadios& ARadios) {
    // Asks the windows, not the controls. Without a window the answer would be 0, the same as
    // BST_UNCHECKED, so the buttons passed in need a parent.
    std::vector<LRESULT> marks;
    for (TWinRadioButton* radio : ARadios) marks.push_back(SendMessageW(WindowOf(radio), BM_GETCHECK, 0, 0));
    return marks;
  }
  static std::vector<bool> CheckedOf(const TRadios& ARadios) {
    std::vector<bool> checked;
    for (TWinRadioButton* radio : ARadios) checked.push_back(radio->Checked());
    return checked;
  }
  // A button of the group under the parent, one row per button, its change
  // events recorded by caption.
  TWinRadioButton* Radio(TKovaControl* AParent, const std::string& ACaption, const std::string& AGroup) {
    // FRows counts on through the whole test, so the tops run 10, 40, 70 and so on, and buttons
    // made in a later loop round don't cover earlier ones.
    auto* radio = New<TWinRadioButton>(runtime.Runtime(), 10, 10 + 30 * FRows++, 150, 24, ACaption, AGroup);
    radio->OnChange = [this](TCoreObject* sender) {
      events.push_back(static_cast<TWinRadioButton*>(sender)->Caption());
    };
    // Comes after OnChange is set, so an event raised while the window is made would be recorded
    // too. A null parent leaves the button without a window.
    radio->SetParent(AParent);
    return radio;
  }
  // A, B and C of one group under View, B checked, no events yet.
  TRadios Group(const std::string& AName = "level") {
    // A braced list is evaluated from left to right, so A, B and C are made, and get their rows,
    // in that order.
    const TRadios radios{Radio(View, "A", AName), Radio(View, "B", AName), Radio(View, "C", AName)};
    radios[1]->Checked(true);
    // Checking B has just recorded "B"; without this every expected list would start with it.
    events.clear();
    return radios;
  }

  std::vector<std::string> events;

private:
  int FRows = 0;
};

TEST_F(WinRadioButtons, TheWindowStyleFollowsTheSettingsBeforeAndAfterTheWindowIsMade) {
  struct Case {
    const char* Name;
    std::function<void(TWinRadioButton*)> Set;
    LONG_PTR Style;
  };
  // The whole style is compared. Against the defaults, caLeading lacks 0x20, WordWrap adds 0x2000
  // and TabStop(false) lacks 0x10000.
  const Case cases[] = {
      {"defaults", [](TWinRadioButton*) {}, 0x50010029},
      {"caLeading", [](TWinRadioButton* r) { r->Alignment(caLeading); }, 0x50010009},
      {"WordWrap", [](TWinRadioButton* r) { r->WordWrap(true); }, 0x50012029},
      // The system ties a radio button's tab stop to its mark; TabStop decides here.
      {"unchecked after checked",
       [](TWinRadioButton* r) {
         r->Checked(true);
         r->Checked(false);
       },
       0x50010029},
      {"checked, no tab stop",
       [](TWinRadioButton* r) {
         r->TabStop(false);
         r->Checked(true);
       },
       0x50000029},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same settings take two paths: on this button they wait for the window to be made, on the
    // second they have to change a living one.
    TWinRadioButton* before = Radio(nullptr, "Easy", "");
    c.Set(before);
    before->SetParent(View);
    EXPECT_EQ(StyleOf(before), c.Style);
    EXPECT_EQ(GetWindowLongPtrW(WindowOf(before), GWL_EXSTYLE), 0);
    TWinRadioButton* after = Radio(View, "Hard", "");
    c.Set(after);
    EXPECT_EQ(StyleOf(after), c.Style);
  }
}

TEST_F(WinRadioButtons, CheckingOneClearsTheOthersMarksAndRaisesTheirEventsFirst) {
  struct Case {
    const char* Name;
    std::function<void(TWinRadioButton* A)> Act;
    std::vector<std::string> Events;
  };
  const Case cases[] = {
      {"SetChecked", [](TWinRadioButton* a) { a->Checked(true); }, {"B", "A"}},
      {"UpdateCheckedWithoutEvent", [](TWinRadioButton* a) { a->UpdateCheckedWithoutEvent(true); }, {"B"}},
      {"a user's click", [](TWinRadioButton* a) { Click(a); }, {"B", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case's name serves as the group name, which keeps the groups of different cases apart.
    const TRadios radios = Group(c.Name);
    c.Act(radios[0]);
    // B's event comes first as it loses the mark. UpdateCheckedWithoutEvent silences only the
    // button it is called on, so B still reports.
    EXPECT_EQ(events, c.Events);
    EXPECT_EQ(Marks(radios), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(CheckedOf(radios), (std::vector<bool>{true, false, false}));
    // The checked A again: nothing, by program or by the user.
    events.clear();
    radios[0]->Checked(true);
    Click(radios[0]);
    EXPECT_EQ(events, std::vector<std::string>{});
    EXPECT_EQ(Marks(radios), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    for (TWinRadioButton* radio : radios) radio->Free();
  }
}

TEST_F(WinRadioButtons, AGroupSpansParentWindowsAndSiblingsOfOtherGroupsKeepTheirMarks) {
  // A second parent window: A and B share a group name but not a parent, while C and D share A's
  // parent but not its group.
  TWinView* other = Make<TWinView>(View, 200, 0, 200, 300);
  TWinRadioButton* a = Radio(View, "A", "level");
  TWinRadioButton* b = Radio(other, "B", "level");
  TWinRadioButton* c = Radio(View, "C", "speed");
  TWinRadioButton* d = Radio(View, "D", "");
  b->Checked(true);
  c->Checked(true);
  d->Checked(true);
  events.clear();
  Click(a);
  EXPECT_EQ(events, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(Marks({a, b, c, d}), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_CHECKED}));
  Click(b);
  EXPECT_EQ(Marks({a, b, c, d}), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_CHECKED, BST_CHECKED}));
  // C, still checked, is clicked: nothing changes, A's mark included.
  events.clear();
  Click(c);
  EXPECT_EQ(events, std::vector<std::string>{});
  EXPECT_EQ(CheckedOf({a, b, c, d}), (std::vector<bool>{false, true, true, true}));
}

TEST_F(WinRadioButtons, TheCheckedValueAndCaptionOutliveTheWindow) {
  const TRadios radios = Group();
  Click(radios[2]);
  // Changes the text in the window only, behind the control. Caption can return it later only if
  // it is read back before the window goes.
  SetWindowTextW(WindowOf(radios[2]), L"Typed");
  radios[2]->SetParent(nullptr);
  EXPECT_EQ(WindowOf(radios[2]), nullptr);
  EXPECT_TRUE(radios[2]->Checked());
  EXPECT_EQ(radios[2]->Caption(), "Typed");
  radios[2]->SetParent(View);
  EXPECT_EQ(Marks(radios), (std::vector<LRESULT>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}));
}

TEST_F(WinRadioButtons, AGroupLooksAsItIsChecked) {
  const TRadios radios = Group();
  PumpMessages(500);
  if (const char* folder = std::getenv("KOVA_SCREENSHOT")) TCapture(WindowOf(View)).Save(std::string(folder) + "/radio-group.bmp");
  // The circles stand after the captions: B's differs from A's and C's, which are alike.
  std::vector<std::vector<uint32_t>> circles;
  for (TWinRadioButton* radio : radios) {
    const TCapture shot(WindowOf(radio));
    std::vector<uint32_t> circle;
    // Takes the last 18 columns, 132 to 149 of a capture 150 wide. The captions differ from button
    // to button and would spoil the comparison.
    for (int x = shot.Width - 18; x < shot.Width; ++x)
      for (int y = 0; y < shot.Height; ++y) circle.push_back(shot.Rgb(x, y));
    circles.push_back(circle);
  }
  EXPECT_EQ(circles[0], circles[2]);
  EXPECT_NE(circles[0], circles[1]);
}

}  // namespace
}  // namespace Kova
