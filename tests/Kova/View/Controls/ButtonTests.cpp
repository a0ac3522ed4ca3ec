/*
 * Tests a button as a store of settings that also decides when to repaint and how large to be.
 * Setters are checked for three things: the value is kept, a paint is requested only where the
 * change can show, and the same value again does nothing. With AutoSize on, the size follows the
 * caption, font and padding, and with it off the bounds stay put. Clicks and the per-platform
 * settings objects are checked by what they call back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Button.h"
#include "FakeFont.h"

namespace Kova {
namespace {

using Testing::NewFakeFont;

// The order is leading, top, width, height. The automatic size test relies on the first two
// staying fixed.
std::vector<KovaPoints> Bounds(const TKovaControl* AControl) {
  return {AControl->Leading(), AControl->Top(), AControl->Width(), AControl->Height()};
}

// Counts the per-platform settings hooks, which do nothing in the button itself.
class TCountingButton : public TKovaButton {
public:
  using TKovaButton::TKovaButton;
  // Each override adds its platform's name to one shared list, so a test sees both how many calls
  // came and in which order.
  void AppKitSettingsChanged() override { Hooks.push_back("AppKit"); }
  void UIKitSettingsChanged() override { Hooks.push_back("UIKit"); }
  void AndroidSettingsChanged() override { Hooks.push_back("Android"); }
  std::vector<std::string> Hooks;
};

class Buttons : public testing::Test {
protected:
  // A button with nothing pending to paint.
  TKovaButton* Button() {
    auto* button = New<TKovaButton>(root.get());
    // Settles the paint flag. Without this, NeedsPaint() could report a request from the
    // construction instead of one from the setter under test.
    button->Repaint();
    return button;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

TEST_F(Buttons, ANewButtonHasItsDefaults) {
  auto* button = New<TKovaButton>(root.get());
  EXPECT_EQ(button->Width(), 120);
  EXPECT_EQ(button->Height(), 30);
  const TKovaPadding& padding = button->Padding();
  EXPECT_EQ(padding.Leading, 8);
  EXPECT_EQ(padding.Top, 4);
  EXPECT_EQ(padding.Trailing, 8);
  EXPECT_EQ(padding.Bottom, 4);
  EXPECT_EQ(button->Caption(), "");
  EXPECT_FALSE(button->Cancel());
  EXPECT_FALSE(button->Default());
  EXPECT_EQ(button->ModalResult(), mrNone);
  EXPECT_EQ(button->CommandLinkHint(), "");
  for (TImageIndex index : {button->DisabledImageIndex(), button->HotImageIndex(), button->ImageIndex(),
                            button->PressedImageIndex(), button->SelectedImageIndex()})
    EXPECT_EQ(index, -1);
  EXPECT_EQ(button->ImageAlignment(), iaLeft);
  EXPECT_EQ(button->ImageMargins().Leading + button->ImageMargins().Top + button->ImageMargins().Trailing +
                button->ImageMargins().Bottom,
            0);
  EXPECT_EQ(button->Images(), nullptr);
  EXPECT_EQ(button->Style(), bsPushButton);
  EXPECT_FALSE(button->AutoSize());
  EXPECT_FALSE(button->WordWrap());
  EXPECT_FALSE(button->AppKit().FlexibleHeight());
  EXPECT_FALSE(button->UIKit().FlexibleFontSize());
  EXPECT_FALSE(button->UIKit().AdjustsFontSizeToFitWidth());
  EXPECT_EQ(button->UIKit().MinimumScaleFactor(), 0);
  EXPECT_TRUE(button->Android().AllCaps());
}

TEST_F(Buttons, BoundsAndCaptionGivenToTheConstructorStay) {
  auto* sized = New<TKovaButton>(root.get(), 10, 20, 50, 25);
  EXPECT_EQ(Bounds(sized), (std::vector<KovaPoints>{10, 20, 50, 25}));
  auto* captioned = New<TKovaButton>(root.get(), 1, 2, 3, 4, "Play");
  // The button is only 3 x 4, far too small for a caption. The bounds stay as given because
  // AutoSize is off by default.
  EXPECT_EQ(captioned->Caption(), "Play");
  EXPECT_EQ(Bounds(captioned), (std::vector<KovaPoints>{1, 2, 3, 4}));
}

TEST_F(Buttons, SettersStoreAndRepaintOnlyWhereTheyShow) {
  // One row of the table: how to change a property, how to see that the value was kept, and
  // whether the change must ask for a paint.
  struct Case {
    const char* Name;
    std::function<void(TKovaButton*)> Set;
    std::function<bool(TKovaButton*)> Stored;
    bool Repaints;
  };
  const TImageMargins margins{1, 2, 3, 4};
  // Cancel, Default, ModalResult and the hot, pressed and selected images do not alter how an idle
  // button looks, so they ask for no paint. The disabled image appears twice, since it shows only
  // while the button is disabled. The margins appear twice as well: the second row changes the
  // bottom side alone, which a comparison that skipped that side would miss.
  const Case cases[] = {
      {"Caption", [](TKovaButton* b) { b->Caption("Go"); }, [](TKovaButton* b) { return b->Caption() == "Go"; }, true},
      {"Cancel", [](TKovaButton* b) { b->Cancel(true); }, [](TKovaButton* b) { return b->Cancel(); }, false},
      {"Default", [](TKovaButton* b) { b->Default(true); }, [](TKovaButton* b) { return b->Default(); }, false},
      {"ModalResult", [](TKovaButton* b) { b->ModalResult(mrOk); },
       [](TKovaButton* b) { return b->ModalResult() == mrOk; }, false},
      {"HotImageIndex", [](TKovaButton* b) { b->HotImageIndex(2); },
       [](TKovaButton* b) { return b->HotImageIndex() == 2; }, false},
      {"PressedImageIndex", [](TKovaButton* b) { b->PressedImageIndex(2); },
       [](TKovaButton* b) { return b->PressedImageIndex() == 2; }, false},
      {"SelectedImageIndex", [](TKovaButton* b) { b->SelectedImageIndex(2); },
       [](TKovaButton* b) { return b->SelectedImageIndex() == 2; }, false},
      {"DisabledImageIndex while enabled", [](TKovaButton* b) { b->DisabledImageIndex(2); },
       [](TKovaButton* b) { return b->DisabledImageIndex() == 2; }, false},
      {"DisabledImageIndex while disabled",
       [](TKovaButton* b) {
         b->Enabled(false);
         // Disabling can ask for a paint itself. Clearing that request here makes the flag depend
         // on the image index alone, also when the loop runs this setter a second time.
         b->Repaint();
         b->DisabledImageIndex(2);
       },
       [](TKovaButton* b) { return b->DisabledImageIndex() == 2; }, true},
      {"CommandLinkHint", [](TKovaButton* b) { b->CommandLinkHint("more"); },
       [](TKovaButton* b) { return b->CommandLinkHint() == "more"; }, true},
      {"ImageAlignment", [](TKovaButton* b) { b->ImageAlignment(iaTop); },
       [](TKovaButton* b) { return b->ImageAlignment() == iaTop; }, true},
      {"ImageIndex", [](TKovaButton* b) { b->ImageIndex(3); }, [](TKovaButton* b) { return b->ImageIndex() == 3; },
       true},
      {"ImageMargins", [&](TKovaButton* b) { b->ImageMargins(margins); },
       [](TKovaButton* b) { return b->ImageMargins().Bottom == 4 && b->ImageMargins().Leading == 1; }, true},
      {"ImageMargins, one side", [](TKovaButton* b) { b->ImageMargins(TImageMargins{0, 0, 0, 1}); },
       [](TKovaButton* b) { return b->ImageMargins().Bottom == 1; }, true},
      {"Images", [&](TKovaButton* b) { b->Images(root.get()); },
       [&](TKovaButton* b) { return b->Images() == root.get(); }, true},
      {"Style", [](TKovaButton* b) { b->Style(bsCommandLink); },
       [](TKovaButton* b) { return b->Style() == bsCommandLink; }, true},
      {"WordWrap", [](TKovaButton* b) { b->WordWrap(true); }, [](TKovaButton* b) { return b->WordWrap(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh button, so a value or a disabled state from one row cannot reach the
    // next.
    TKovaButton* button = Button();
    c.Set(button);
    EXPECT_TRUE(c.Stored(button));
    EXPECT_EQ(button->NeedsPaint(), c.Repaints);
    // The same value again changes nothing.
    button->Repaint();
    c.Set(button);
    EXPECT_FALSE(button->NeedsPaint());
    // AutoSize is off in these cases, so even a new caption leaves the default width alone.
    EXPECT_EQ(button->Width(), 120);
  }
}

TEST_F(Buttons, AutoSizeFitsTheCaptionAndThePadding) {
  TKovaButton* button = Button();
  button->SetFont(NewFakeFont(20));  // "Play": 40 x 20
  button->SetBounds(5, 6, 120, 30);
  button->Caption("Play");
  EXPECT_EQ(Bounds(button), (std::vector<KovaPoints>{5, 6, 120, 30}));  // not while AutoSize is off

  button->AutoSize(true);
  // The caption measures 40 x 20. The default padding adds 8 + 8 across and 4 + 4 down, which
  // gives 56 x 28. The position stays at 5, 6.
  EXPECT_EQ(Bounds(button), (std::vector<KovaPoints>{5, 6, 56, 28}));
  // The font object is changed in place, with no setter of the button involved, and the button
  // must still resize: 20 + 16 = 36 wide and 10 + 8 = 18 high.
  button->Font()->Size(10);  // "Play": W = 20, measured W x 10
  EXPECT_EQ(Bounds(button), (std::vector<KovaPoints>{5, 6, 36, 18}));
  button->Caption("Play on");
  // Seven characters of 5 points each make 35, plus the 16 of padding.
  EXPECT_EQ(button->Width(), 16 + 35);
  button->Caption("");
  EXPECT_EQ(button->Width(), 16 + 35);  // an empty caption keeps the size

  // Switching it off does not bring back the width of 120. The last automatic width of 51 stays,
  // and neither the caption nor the larger font below changes it.
  button->AutoSize(false);
  button->Caption("Play");
  EXPECT_EQ(button->Width(), 16 + 35);
  button->SetFont(NewFakeFont(30));
  EXPECT_EQ(button->Width(), 16 + 35);
}

TEST_F(Buttons, ClickCallsOnClickWithTheButton) {
  TKovaButton* button = Button();
  button->Click();  // no handler: nothing
  std::vector<TCoreObject*> senders;
  button->OnClick = [&](TCoreObject* sender) { senders.push_back(sender); };
  button->Click();
  // One sender after two clicks: the click made before the handler was set is not delivered later.
  EXPECT_EQ(senders, std::vector<TCoreObject*>{button});
}

TEST_F(Buttons, SettingsObjectsTellTheButtonOfChangesOnly) {
  auto* button = New<TCountingButton>(root.get());
  button->AppKit().SetFlexibleHeight(true);
  button->UIKit().SetFlexibleFontSize(true);
  button->UIKit().SetAdjustsFontSizeToFitWidth(true);
  button->UIKit().SetMinimumScaleFactor(0.5f);
  // AllCaps starts as true, so false is a real change here, just as true is for the flags above
  // that start as false.
  button->Android().SetAllCaps(false);
  // Unchanged values: no call.
  button->AppKit().SetFlexibleHeight(true);
  button->UIKit().SetMinimumScaleFactor(0.5f);
  button->Android().SetAllCaps(false);
  // Each real change gives one call, in the order made. The three UIKit settings share a hook, so
  // the hook cannot tell which of them changed.
  EXPECT_EQ(button->Hooks, (std::vector<std::string>{"AppKit", "UIKit", "UIKit", "UIKit", "Android"}));
  EXPECT_TRUE(button->AppKit().FlexibleHeight());
  // 0.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(button->UIKit().MinimumScaleFactor(), 0.5f);
  EXPECT_FALSE(button->Android().AllCaps());
}

}  // namespace
}  // namespace Kova
