/*
 * Checks how radio buttons exclude one another through a static registry that maps each group name
 * to its buttons in the order they joined. Checking a button unchecks the checked others in its
 * group, and the events come out in that same order. The registry is reached through the class,
 * not through a runtime or a parent, so a group name alone decides which buttons belong together.
 * The tests follow it through creation, renaming and freeing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.RadioButton.h"

namespace Kova {
namespace {

using TButtons = std::vector<TKovaRadioButton*>;

// All buttons of a test write to the one events list, so it shows the order of changes across
// buttons and not just which of them changed.
class RadioButtons : public testing::Test {
protected:
  // A button in the group, its change events recorded by caption.
  TKovaRadioButton* Radio(const std::string& ACaption, const std::string& AGroup) {
    auto* radio = New<TKovaRadioButton>(root.get(), 0, 0, 80, 20, ACaption, AGroup);
    radio->OnChange = [this](TCoreObject* sender) {
      events.push_back(static_cast<TKovaRadioButton*>(sender)->Caption());
    };
    return radio;
  }
  // The registered members of the group; none when the name is not registered.
  static TButtons Members(const std::string& AGroup) {
    // Uses find so that a name without an entry gives an empty list; the tests check separately
    // that emptied groups lose their entry.
    const auto group = TKovaRadioButton::RadioGroups().find(AGroup);
    return group == TKovaRadioButton::RadioGroups().end() ? TButtons{} : group->second;
  }
  static std::vector<bool> CheckedOf(const TButtons& AButtons) {
    std::vector<bool> checked;
    for (TKovaRadioButton* button : AButtons) checked.push_back(button->Checked());
    return checked;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  std::vector<std::string> events;
};

TEST_F(RadioButtons, ANewRadioButtonHasItsDefaults) {
  auto* radio = New<TKovaRadioButton>(root.get());
  EXPECT_FALSE(radio->Checked());
  EXPECT_EQ(radio->GroupName(), "");
  EXPECT_EQ(radio->Caption(), "");
  EXPECT_EQ(radio->Alignment(), caTrailing);
  EXPECT_FALSE(radio->WordWrap());
  const TKovaPadding& padding = radio->Padding();
  EXPECT_EQ((std::vector<KovaPoints>{padding.Leading, padding.Top, padding.Trailing, padding.Bottom}),
            (std::vector<KovaPoints>{4, 2, 4, 2}));

  auto* placed = New<TKovaRadioButton>(root.get(), 1, 2, 30, 40, "Easy", "level");
  EXPECT_EQ(placed->Caption(), "Easy");
  EXPECT_EQ(placed->GroupName(), "level");
  EXPECT_EQ(Members("level"), TButtons{placed});
  EXPECT_EQ((std::vector<KovaPoints>{placed->Leading(), placed->Top(), placed->Width(), placed->Height()}),
            (std::vector<KovaPoints>{1, 2, 30, 40}));
}

// B starts checked and C never is, so C raises no event. The old button reports before the new
// one, hence "B" then "A".
TEST_F(RadioButtons, CheckingOneUnchecksTheCheckedOthersOfItsGroupFirst) {
  struct Case {
    const char* Name;
    std::function<void(TKovaRadioButton* A, TKovaRadioButton* B)> Act;
    std::vector<bool> Checked;  // A, B, C
    std::vector<std::string> Events;
  };
  // UpdateCheckedWithoutEvent silences only the button it is called on: B still reports being
  // unchecked. Clicking or checking the checked button changes nothing, while setting it to false
  // leaves the group with none checked.
  const Case cases[] = {
      {"SetChecked on A", [](auto* a, auto*) { a->Checked(true); }, {true, false, false}, {"B", "A"}},
      {"Click on A", [](auto* a, auto*) { a->Click(); }, {true, false, false}, {"B", "A"}},
      {"UpdateCheckedWithoutEvent on A", [](auto* a, auto*) { a->UpdateCheckedWithoutEvent(true); },
       {true, false, false}, {"B"}},
      {"Click on the checked B", [](auto*, auto* b) { b->Click(); }, {false, true, false}, {}},
      {"SetChecked true on the checked B", [](auto*, auto* b) { b->Checked(true); }, {false, true, false}, {}},
      {"SetChecked false on B", [](auto*, auto* b) { b->Checked(false); }, {false, false, false}, {"B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Buttons of earlier cases are still alive and registered. A group name of its own keeps each
    // case's three buttons from unchecking, or being unchecked by, the others.
    const std::string group = c.Name;
    const TButtons buttons{Radio("A", group), Radio("B", group), Radio("C", group)};
    buttons[1]->Checked(true);
    // Checking B above was recorded too; only the events of the action are to be compared.
    events.clear();
    c.Act(buttons[0], buttons[1]);
    EXPECT_EQ(CheckedOf(buttons), c.Checked);
    EXPECT_EQ(events, c.Events);
  }
}

// An empty name is not a group: A and B share it, yet both stay checked, and the registry has no
// entry for it. C and D are each alone in their groups.
TEST_F(RadioButtons, ButtonsWithoutAGroupOrInOtherGroupsStayAsTheyAre) {
  const TButtons buttons{Radio("A", ""), Radio("B", ""), Radio("C", "other"), Radio("D", "another")};
  for (TKovaRadioButton* button : buttons) button->Checked(true);
  EXPECT_EQ(CheckedOf(buttons), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(events, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(TKovaRadioButton::RadioGroups().count(""), 0u);
}

TEST_F(RadioButtons, TheRegistryFollowsGroupNamesAndTheButtonsEnd) {
  TKovaRadioButton* a = Radio("A", "G");
  TKovaRadioButton* b = Radio("B", "H");
  TKovaRadioButton* c = Radio("C", "H");
  EXPECT_EQ(Members("H"), (TButtons{b, c}));

  // Moving keeps the checked values, even beside a checked member.
  a->Checked(true);
  b->Checked(true);
  events.clear();
  // The button leaves "G", whose entry goes with its last member, and joins the end of "H". A and
  // B are then both checked in one group, and no event is raised, since exclusion is applied only
  // when a button is checked.
  a->GroupName("H");
  EXPECT_EQ(Members("G"), TButtons{});
  EXPECT_EQ(TKovaRadioButton::RadioGroups().count("G"), 0u);
  EXPECT_EQ(Members("H"), (TButtons{b, c, a}));
  EXPECT_EQ(CheckedOf({a, b}), (std::vector<bool>{true, true}));
  EXPECT_EQ(events, std::vector<std::string>{});

  // Setting the name it already has must not register the button a second time.
  a->GroupName("H");
  EXPECT_EQ(Members("H"), (TButtons{b, c, a}));

  // From now on the group is H's: checking C unchecks both.
  c->Checked(true);
  // B and A are unchecked in registry order, not in the order they were created or checked, and C
  // reports last.
  EXPECT_EQ(events, (std::vector<std::string>{"B", "A", "C"}));

  // A freed button has to leave the registry, or the next check in its group would reach a dead
  // pointer.
  b->Free();
  EXPECT_EQ(Members("H"), (TButtons{c, a}));
  // An empty name takes A out of the group, leaving C as the last member; freeing C must then
  // remove the entry itself.
  a->GroupName("");
  c->Free();
  EXPECT_EQ(TKovaRadioButton::RadioGroups().count("H"), 0u);
}

}  // namespace
}  // namespace Kova
