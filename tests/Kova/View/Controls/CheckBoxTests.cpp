/*
 * Pins down how a check box keeps its State, its boolean Checked and its change event in step, and
 * which setters ask for a paint or a layout. The fixture owns a runtime that owns the boxes, and
 * OnChange raises a counter shared by them. The event table brings a fresh box to a starting
 * state, clears what that left behind, acts, and compares a TSeen snapshot, so the clearing has to
 * come before the act.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.CheckBox.h"

namespace Kova {
namespace {

// What the check box shows after a step: its state, Checked and the change
// events so far.
struct TSeen {
  TCheckBoxState State;
  bool Checked;
  int Changes;
  bool operator==(const TSeen&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages;
// without it a TSeen would print as raw bytes.
void PrintTo(const TSeen& ASeen, std::ostream* AOut) {
  *AOut << "{state " << int(ASeen.State) << ", checked " << ASeen.Checked << ", changes " << ASeen.Changes << "}";
}

class CheckBoxes : public testing::Test {
protected:
  // A check box with nothing pending to paint, counting its change events.
  TKovaCheckBox* CheckBox() {
    auto* box = New<TKovaCheckBox>(root.get());
    box->OnChange = [this, box](TCoreObject* sender) {
      EXPECT_EQ(sender, box);
      ++changes;
    };
    // Clears a paint left pending so far, so that a later NeedsPaint speaks for the step under
    // test.
    box->Repaint();
    return box;
  }
  TSeen Seen(const TKovaCheckBox* ABox) const { return {ABox->State(), ABox->Checked(), changes}; }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  int changes = 0;
};

TEST_F(CheckBoxes, ANewCheckBoxHasItsDefaults) {
  auto* box = New<TKovaCheckBox>(root.get());
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_FALSE(box->AllowGrayed());
  EXPECT_EQ(box->Alignment(), caTrailing);
  EXPECT_FALSE(box->WordWrap());
  EXPECT_EQ(box->Caption(), "");
  const TKovaPadding& padding = box->Padding();
  EXPECT_EQ((std::vector<KovaPoints>{padding.Leading, padding.Top, padding.Trailing, padding.Bottom}),
            (std::vector<KovaPoints>{4, 2, 4, 2}));

  auto* placed = New<TKovaCheckBox>(root.get(), 1, 2, 30, 40, "Sound");
  EXPECT_EQ(placed->Caption(), "Sound");
  EXPECT_EQ((std::vector<KovaPoints>{placed->Leading(), placed->Top(), placed->Width(), placed->Height()}),
            (std::vector<KovaPoints>{1, 2, 30, 40}));
}

TEST_F(CheckBoxes, ClickStepsThroughTheStatesItAllows) {
  struct Case {
    bool AllowGrayed;
    std::vector<TSeen> AfterEachClick;
  };
  // Grayed counts as not checked but still raises an event: with AllowGrayed on, clicks go
  // checked, grayed, unchecked, checked, and Checked reads true, false, false, true.
  const Case cases[] = {
      {false, {{cbChecked, true, 1}, {cbUnchecked, false, 2}, {cbChecked, true, 3}}},
      {true, {{cbChecked, true, 1}, {cbGrayed, false, 2}, {cbUnchecked, false, 3}, {cbChecked, true, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.AllowGrayed);
    // The counter belongs to the fixture, not to the box, so clicks on the previous row's box
    // would otherwise carry over.
    changes = 0;
    TKovaCheckBox* box = CheckBox();
    box->AllowGrayed(c.AllowGrayed);
    for (const TSeen& expected : c.AfterEachClick) {
      box->Click();
      EXPECT_EQ(Seen(box), expected);
    }
  }
}

TEST_F(CheckBoxes, ChangesRaiseOneEventAndRepeatsNone) {
  struct Case {
    const char* Name;
    std::function<void(TKovaCheckBox*)> Prepare;
    std::function<void(TKovaCheckBox*)> Act;
    TSeen Expected;  // changes counted from Act on
    bool Repaints;
  };
  // State and Checked take different paths: Checked(true) raises the event without asking for a
  // paint, while State(cbChecked) does both. UpdateCheckedWithoutEvent moves Checked alone and
  // leaves State at cbUnchecked, so the two can disagree. State(cbGrayed) also holds without
  // AllowGrayed.
  const Case cases[] = {
      {"Checked true", {}, [](TKovaCheckBox* b) { b->Checked(true); }, {cbChecked, true, 1}, false},
      {"Checked as it is", {}, [](TKovaCheckBox* b) { b->Checked(false); }, {cbUnchecked, false, 0}, false},
      {"Checked false while grayed: stays grayed", [](TKovaCheckBox* b) { b->State(cbGrayed); },
       [](TKovaCheckBox* b) { b->Checked(false); }, {cbGrayed, false, 0}, false},
      {"State grayed after checked", [](TKovaCheckBox* b) { b->Checked(true); },
       [](TKovaCheckBox* b) { b->State(cbGrayed); }, {cbGrayed, false, 1}, true},
      {"State checked", {}, [](TKovaCheckBox* b) { b->State(cbChecked); }, {cbChecked, true, 1}, true},
      {"State as it is", {}, [](TKovaCheckBox* b) { b->State(cbUnchecked); }, {cbUnchecked, false, 0}, false},
      {"UpdateCheckedWithoutEvent", {}, [](TKovaCheckBox* b) { b->UpdateCheckedWithoutEvent(true); },
       {cbUnchecked, true, 0}, false},
      {"AllowGrayed off while grayed", [](TKovaCheckBox* b) { 
         b->AllowGrayed(true);
         b->State(cbGrayed);
       },
       [](TKovaCheckBox* b) { b->AllowGrayed(false); }, {cbUnchecked, false, 1}, true},
      {"AllowGrayed off while checked", [](TKovaCheckBox* b) { 
         b->AllowGrayed(true);
         b->Checked(true);
       },
       [](TKovaCheckBox* b) { b->AllowGrayed(false); }, {cbChecked, true, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKovaCheckBox* box = CheckBox();
    // Rows with {} hold an empty std::function, and calling one would throw.
    if (c.Prepare) c.Prepare(box);
    box->Repaint();
    // Reset after Prepare, whose own setters can raise events too.
    changes = 0;
    c.Act(box);
    EXPECT_EQ(Seen(box), c.Expected);
    EXPECT_EQ(box->NeedsPaint(), c.Repaints);
  }
}

TEST_F(CheckBoxes, AlignmentRepaintsAndWordWrapAlsoLaysOut) {
  TKovaCheckBox* box = CheckBox();
  box->Alignment(caLeading);
  EXPECT_EQ(box->Alignment(), caLeading);
  EXPECT_TRUE(box->NeedsPaint());
  EXPECT_FALSE(box->NeedsLayout());
  box->Repaint();
  box->Alignment(caLeading);
  // Setting the value it already has leaves the paint flag clear, which also gives the WordWrap
  // checks below a known start.
  EXPECT_FALSE(box->NeedsPaint());

  box->WordWrap(true);
  EXPECT_TRUE(box->WordWrap());
  EXPECT_TRUE(box->NeedsPaint());
  EXPECT_TRUE(box->NeedsLayout());
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace Kova
