#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Button.h"
#include "Kova.View.View.h"
#include "Kova.View.Win.AcceleratorKeySupport.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {
namespace {

TEST(AcceleratorKeys, TheCharacterAfterTheFirstSingleAmpersand) {
  struct Case {
    std::string Caption;
    char16_t Key;
  };
  for (const Case& c : {Case{"&File", u'F'}, Case{"Save && &quit", u'Q'}, Case{"a&&b", 0}, Case{"Exit&", 0},
                        Case{"&\xC3\xA9", u'\u00E9'}, Case{"&7", u'7'}, Case{"No key", 0}, Case{"", 0},
                        Case{"&&&x", u'X'}, Case{"a&b&c", u'B'}}) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(TWinControlHelper::ExtractAcceleratorKey(c.Caption), c.Key);
  }
}

// A tree under a root view, depth first:
//   root
//     "&Name" label (a plain control)
//     panel
//       "&Next" (hidden), "&Play" (disabled)
//     "&New", "Save && quit", "&Options"
// Every button counts its clicks under its caption.
class AcceleratorSearch : public testing::Test {
protected:
  AcceleratorSearch() {
    auto* label = New<TKovaControl>(rootView);
    label->SetCaption("&Name");
    label->SetParent(rootView);
    auto* panel = New<TKovaView>(rootView);
    panel->SetParent(rootView);
    Button(panel, "&Next")->SetVisible(false);
    Button(panel, "&Play")->SetEnabled(false);
    for (const char* caption : {"&New", "Save && quit", "&Options"}) Button(rootView, caption);
  }

  TKovaButton* Button(TKovaControl* AParent, const std::string& ACaption) {
    auto* button = New<TKovaButton>(rootView);
    button->SetCaption(ACaption);
    button->SetParent(AParent);
    button->OnClick = [this, ACaption](TCoreObject*) { ++clicks[ACaption]; };
    return button;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  TKovaView* rootView = New<TKovaView>(root.get());
  std::map<std::string, int> clicks;
};

TEST_F(AcceleratorSearch, TheFirstButtonOfTheKeyIsClickedAndNothingElse) {
  struct Case {
    char16_t Key;
    bool Found;
    const char* Clicked;
  };
  const Case cases[] = {
      {u'N', true, "&Next"},   // before "&New" in the walk, though hidden; the label "&Name" is passed over
      {u'p', true, "&Play"},   // disabled, and a lower-case key
      {u'o', true, "&Options"},
      {u'Q', false, nullptr},  // "&&" is a literal ampersand
      {u'Z', false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.Key)));
    clicks.clear();
    EXPECT_EQ(TWinAcceleratorKeySupport::ProcessAcceleratorKey(rootView, c.Key), c.Found);
    const std::map<std::string, int> expected =
        c.Clicked ? std::map<std::string, int>{{c.Clicked, 1}} : std::map<std::string, int>{};
    EXPECT_EQ(clicks, expected);
  }
}

TEST_F(AcceleratorSearch, OnlyButtonsAreFoundAndTriggered) {
  auto* label = rootView->GetChild(0);
  EXPECT_EQ(TWinAcceleratorKeySupport::FindControlWithAccelerator(label, u'N'), nullptr);
  EXPECT_FALSE(TWinAcceleratorKeySupport::TriggerControlAction(label));
  EXPECT_FALSE(TWinAcceleratorKeySupport::TriggerControlAction(nullptr));
  EXPECT_FALSE(TWinAcceleratorKeySupport::ProcessAcceleratorKey(nullptr, u'N'));
  // A button is its own root of the search.
  auto* options = rootView->GetChild(4);
  EXPECT_EQ(TWinAcceleratorKeySupport::FindControlWithAccelerator(options, u'O'), options);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace Kova
