/*
 * Checks how a label reacts to its setters, when it sizes itself to its text, and which control
 * hears a click on it. Most labels come from the fixture with no paint pending, so a later
 * NeedsPaint answers for the test's own change. The sizing tests give the label a fake font whose
 * sizes are simple to work out: "Hello" is 25 x 10 at size 10 and 50 x 20 at size 20. Expected
 * sizes are those numbers plus the label's default padding.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.LabelUnit.h"
#include "FakeFont.h"

namespace Kova {
namespace {

using Testing::NewFakeFont;
using Testing::TFakeFont;

// The tests create their labels on root and free none of them. GoogleTest builds a new fixture for
// each test, so no label is carried from one test to the next.
class Labels : public testing::Test {
protected:
  // A label with nothing pending to paint.
  TKovaLabel* Label(TKovaControl* AParent = nullptr) {
    auto* label = New<TKovaLabel>(root.get());
    if (AParent) label->SetParent(AParent);
    // This comes last so that it also settles whatever creation and SetParent left to paint.
    // Without it the checks that expect no repaint could not tell old work from new.
    label->Repaint();
    return label;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

TEST_F(Labels, ANewLabelHasItsDefaults) {
  TKovaLabel* label = Label();
  const TKovaPadding& padding = label->Padding();
  // The sizing tests count on these values: 4 + 4 is the 8 they add to a width, and 2 + 2 the 4
  // they add to a height.
  EXPECT_EQ(padding.Leading, 4);
  EXPECT_EQ(padding.Top, 2);
  EXPECT_EQ(padding.Trailing, 4);
  EXPECT_EQ(padding.Bottom, 2);
  EXPECT_EQ(label->Width(), 0);
  EXPECT_EQ(label->Height(), 0);
  EXPECT_TRUE(label->ShowAccelChar());
  EXPECT_TRUE(label->Transparent());
  EXPECT_EQ(label->Caption(), "");
  EXPECT_EQ(label->Alignment(), taLeftJustify);
  EXPECT_FALSE(label->AutoSize());
  EXPECT_EQ(label->EllipsisPosition(), epNone);
  EXPECT_EQ(label->FocusControl(), nullptr);
  EXPECT_EQ(label->Layout(), tlTop);
  EXPECT_FALSE(label->WordWrap());
  EXPECT_FALSE(label->UIKit().FlexibleFontSize());

  // The size passed in stands even though there is a caption, because AutoSize starts off.
  auto* captioned = New<TKovaLabel>(root.get(), 1, 2, 30, 40, "Hello");
  EXPECT_EQ(captioned->Caption(), "Hello");
  EXPECT_EQ(captioned->Width(), 30);
  EXPECT_EQ(captioned->Height(), 40);
}

// Each setter runs twice with the same value: the first call must store it and ask for a paint
// only if the look changes, the second must ask for nothing.
TEST_F(Labels, SettersStoreAndRepaintOnlyWhereTheyShow) {
  struct Case {
    const char* Name;
    std::function<void(TKovaLabel*)> Set;
    std::function<bool(TKovaLabel*)> Stored;
    bool Repaints;
  };
  // FocusControl is stored but not drawn, so it expects no paint. AutoSize on an empty label
  // leaves the width at 0 and also expects none. The colour is set on the font, not the label, so
  // Stored has nothing to read and simply returns true; the case shows that a change inside the
  // font reaches the label.
  const Case cases[] = {
      {"Caption", [](TKovaLabel* l) { l->Caption("Hi"); }, [](TKovaLabel* l) { return l->Caption() == "Hi"; }, true},
      {"Alignment", [](TKovaLabel* l) { l->Alignment(taCenter); },
       [](TKovaLabel* l) { return l->Alignment() == taCenter; }, true},
      {"EllipsisPosition", [](TKovaLabel* l) { l->EllipsisPosition(epEndEllipsis); },
       [](TKovaLabel* l) { return l->EllipsisPosition() == epEndEllipsis; }, true},
      {"Layout", [](TKovaLabel* l) { l->Layout(tlBottom); }, [](TKovaLabel* l) { return l->Layout() == tlBottom; },
       true},
      {"ShowAccelChar", [](TKovaLabel* l) { l->ShowAccelChar(false); },
       [](TKovaLabel* l) { return !l->ShowAccelChar(); }, true},
      {"Transparent", [](TKovaLabel* l) { l->Transparent(false); }, [](TKovaLabel* l) { return !l->Transparent(); },
       true},
      {"WordWrap", [](TKovaLabel* l) { l->WordWrap(true); }, [](TKovaLabel* l) { return l->WordWrap(); }, true},
      {"FocusControl", [](TKovaLabel* l) { l->FocusControl(l); },
       [](TKovaLabel* l) { return l->FocusControl() == l; }, false},
      {"AutoSize without a caption", [](TKovaLabel* l) { l->AutoSize(true); },
       [](TKovaLabel* l) { return l->AutoSize() && l->Width() == 0; }, false},
      {"font colour", [](TKovaLabel* l) { l->Font()->Color(0xFFFF0000); }, [](TKovaLabel*) { return true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKovaLabel* label = Label();
    c.Set(label);
    EXPECT_TRUE(c.Stored(label));
    EXPECT_EQ(label->NeedsPaint(), c.Repaints);
    // Settles the first call's paint, so that the check after the second call sees only what a
    // repeated value does.
    label->Repaint();
    c.Set(label);
    EXPECT_FALSE(label->NeedsPaint());
  }
}

TEST_F(Labels, AutoSizeFollowsTheCaptionOrOnlyItsHeightWhenWrapping) {
  TKovaLabel* label = Label();
  label->SetFont(NewFakeFont(10));
  label->SetBounds(3, 4, 100, 50);
  label->Caption("Hello");  // 25 x 10
  // Turning AutoSize on measures at once: the 100 x 50 label shrinks to 33 x 14, and its position
  // stays at 3, 4.
  label->AutoSize(true);
  EXPECT_EQ(label->Width(), 25 + 8);
  EXPECT_EQ(label->Height(), 10 + 4);
  EXPECT_EQ(label->Leading(), 3);
  EXPECT_EQ(label->Top(), 4);

  // Wrapped at the width less the padding: 15 points, two lines.
  label->SetBounds(3, 4, 23, 50);
  // Here the width is the limit for wrapping and must stay. 23 less 8 of padding leaves 15, too
  // little for the 25 of "Hello", so the text takes two lines of 10 and the height becomes 24.
  label->WordWrap(true);
  EXPECT_EQ(label->Width(), 23);
  EXPECT_EQ(label->Height(), 20 + 4);
  // The fake font notes each width limit it is given; the last one belongs to the latest
  // measurement.
  EXPECT_EQ(static_cast<TFakeFont*>(label->Font())->MaxWidths.back(), 15);

  // An empty caption keeps the last height instead of collapsing to the 4 points of padding.
  label->Caption("");
  EXPECT_EQ(label->Height(), 24);
}

TEST_F(Labels, AFontHandedOverKeepsResizingTheLabel) {
  TKovaLabel* label = Label();
  label->Caption("Hello");
  label->AutoSize(true);
  // The label goes on using this same object, so a size set through the pointer held here must
  // resize the label without another SetFont.
  TFakeFont* font = NewFakeFont(10);
  label->SetFont(font);
  font->Size(20);  // 50 x 20
  EXPECT_EQ(label->Width(), 50 + 8);
  EXPECT_EQ(label->Height(), 20 + 4);

  // With AutoSize off a font change still needs a paint, but the width stays at the 58 measured
  // for size 20.
  label->AutoSize(false);
  label->Repaint();
  font->Size(12);
  EXPECT_TRUE(label->NeedsPaint());
  EXPECT_EQ(label->Width(), 58);
}

// A new label is 0 wide, so taking off 8 of padding would give -8. The limit passed to the font
// has to stop at 0.
TEST_F(Labels, ALabelTooNarrowForItsPaddingNeverMeasuresANegativeWidth) {
  TKovaLabel* label = Label();
  TFakeFont* font = NewFakeFont(10);
  label->SetFont(font);
  label->WordWrap(true);
  label->Caption("Hello world");
  label->AutoSize(true);
  // With no measurement recorded the loop below would pass without checking anything.
  ASSERT_FALSE(font->MaxWidths.empty());
  for (KovaPoints width : font->MaxWidths) EXPECT_GE(width, 0);
  EXPECT_EQ(label->Width(), 0);
  EXPECT_EQ(label->Height(), 10 + 4);  // one line, unwrapped
}

TEST_F(Labels, AClickWithoutAHandlerGoesToTheParent) {
  struct Case {
    const char* Name;
    bool LabelHandler;
    bool ParentHandler;
    const char* Heard;  // "label", "parent" or ""
  };
  const Case cases[] = {{"label handler", true, true, "label"},
                        {"parent handler", false, true, "parent"},
                        {"no handler", false, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* parent = New<TKovaControl>(root.get());
    TKovaLabel* label = Label(parent);
    // The handlers append to this string, so a click delivered to both would read "labelparent"
    // and fail, not pass as either one.
    std::string heard;
    TCoreObject* sender = nullptr;
    if (c.LabelHandler) label->OnClick = [&](TCoreObject* s) { heard += "label", sender = s; };
    if (c.ParentHandler) parent->OnClick = [&](TCoreObject* s) { heard += "parent", sender = s; };
    label->DoClick();
    EXPECT_EQ(heard, c.Heard);
    // The sender is the control whose handler ran: the parent passes itself, not the label that
    // was clicked. With no handler it stays null.
    EXPECT_EQ(sender, heard == "label" ? static_cast<TCoreObject*>(label) : heard == "parent" ? parent : nullptr);
  }
}

}  // namespace
}  // namespace Kova
