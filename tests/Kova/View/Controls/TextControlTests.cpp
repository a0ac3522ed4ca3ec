/*
 * Exercises the logic that memos and edits share across platforms, with plain strings and counters
 * in place of native windows. A change to a memo's lines reaches the memo as an append, a cut from
 * the front or a whole new text, and the recording memo logs which one while applying it to its
 * own string. Comparing that string with the text of the lines shows that the two stay in step.
 * The fixture helpers clear the logs and counters after filling a control, so a test sees only
 * what its own step caused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"
#include "Kova.View.Edit.h"
#include "Kova.View.Memo.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// A memo whose "window" is a string: it records how the neutral memo edits
// that text, counting lengths in UTF-16 units as a native window would.
class TRecordingMemo : public TKovaMemo {
public:
  using TKovaMemo::TKovaMemo;

  std::string GetText() const override { return FWindowText; }
  void SetText(const std::string& Value) override {
    Calls.push_back("set " + Value);
    FWindowText = Value;
  }
  void PlatformAppendText(const std::string& AText) override {
    Calls.push_back("append " + AText);
    FWindowText += AText;
  }
  // ACount is in UTF-16 units, so the text is converted before the cut and back after it: "é" with
  // its line break is 3 units but 4 bytes. A count beyond the end makes substr throw instead of
  // passing unnoticed.
  void PlatformDeleteFromStart(int ACount) override {
    Calls.push_back("delete " + std::to_string(ACount));
    FWindowText = Utf16ToUtf8(Utf8ToUtf16(FWindowText).substr(static_cast<size_t>(ACount)));
  }
  // Focus and selection play no part in these tests, so the stubs do nothing and report an empty
  // selection at 0.
  void SetFocus() override {}
  void SelectAll() override {}
  void ClearSelection() override {}
  int GetSelStart() const override { return 0; }
  int GetSelLength() const override { return 0; }
  void SetSelection(int, int) override {}
  void MoveCaretToEnd() override {}

  using TKovaTextControl::BeginTextUpdate;
  using TKovaTextControl::CheckForTextChange;
  using TKovaTextControl::EndTextUpdate;

  // Every write in the order it came, as the operation and its argument; reads are not recorded.
  std::vector<std::string> Calls;

private:
  std::string FWindowText;
};

// A memo without a platform's line edits.
class TBareMemo : public TRecordingMemo {
public:
  using TRecordingMemo::TRecordingMemo;
  // Calls past the recording version to the neutral memo's own, which raises. SetText is still the
  // recording one, so whole texts keep working.
  void PlatformAppendText(const std::string& AText) override { TKovaMemo::PlatformAppendText(AText); }
  void PlatformDeleteFromStart(int ACount) override { TKovaMemo::PlatformDeleteFromStart(ACount); }
};

// An edit that counts the texts set on it.
class TCountingEdit : public TKovaEdit {
public:
  using TKovaEdit::TKovaEdit;
  void SetText(const std::string& Value) override {
    // Counts each call, even one that sets the text already there.
    ++TextsSet;
    TKovaEdit::SetText(Value);
  }
  void SetFocus() override {}
  bool HasFocus() const override { return false; }
  void SelectAll() override {}
  void ClearSelection() override {}
  int GetSelStart() const override { return 0; }
  int GetSelLength() const override { return 0; }
  void SetSelection(int, int) override {}

  int TextsSet = 0;
};

class TextControls : public testing::Test {
protected:
  // A memo whose lines and text are ALines, with no calls recorded yet.
  TRecordingMemo* Memo(const std::vector<std::string>& ALines = {}) {
    auto* memo = New<TRecordingMemo>(root.get());
    // Filling the lines writes to the memo as well, which is why the calls are cleared next.
    memo->Lines().SetText(JoinText(ALines, "\r\n"));
    memo->Calls.clear();
    return memo;
  }
  TCountingEdit* Edit(const std::string& AText) {
    auto* edit = New<TCountingEdit>(root.get(), 0, 0, 0, 0, AText);
    edit->TextsSet = 0;
    return edit;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

TEST_F(TextControls, AMemoIs200By150PointsUnlessItsConstructorSaysOtherwise) {
  auto* memo = New<TRecordingMemo>(root.get());
  EXPECT_EQ(memo->Width(), 200);
  EXPECT_EQ(memo->Height(), 150);
  EXPECT_EQ(memo->ScrollBars(), TScrollStyle::ssVertical);
  EXPECT_TRUE(memo->WordWrap());
  EXPECT_TRUE(memo->WantReturns());
  EXPECT_FALSE(memo->ReadOnly());

  auto* placed = New<TRecordingMemo>(root.get(), 5, 6, 70, 80, "hello");
  EXPECT_EQ(placed->Leading(), 5);
  EXPECT_EQ(placed->Top(), 6);
  EXPECT_EQ(placed->Width(), 70);
  EXPECT_EQ(placed->Height(), 80);
  EXPECT_EQ(placed->GetText(), "hello");

  auto* edit = New<TCountingEdit>(root.get());
  EXPECT_EQ(edit->Width(), 0);
  EXPECT_EQ(edit->Height(), 0);
  EXPECT_EQ(edit->GetText(), "");
}

TEST_F(TextControls, OnlyALineAddedAtTheEndIsAppendedAnyOtherChangeSetsTheWholeText) {
  struct Case {
    const char* Name;
    std::function<void(TMemoLines&)> Change;
    std::vector<std::string> Calls;
  };
  // Each case starts from the lines a, b and c. Position 3 equals the count, so inserting there is
  // the same as adding. A new text may mix line breaks; each line comes out ending in "\r\n", the
  // last one too.
  const Case cases[] = {
      {"a line added", [](TMemoLines& l) { l.Add("d"); }, {"append d\r\n"}},
      {"a line inserted at the end", [](TMemoLines& l) { l.Insert(3, "d"); }, {"append d\r\n"}},
      {"a line inserted first", [](TMemoLines& l) { l.Insert(0, "x"); }, {"set x\r\na\r\nb\r\nc\r\n"}},
      {"a line inserted in the middle", [](TMemoLines& l) { l.Insert(2, "x"); }, {"set a\r\nb\r\nx\r\nc\r\n"}},
      {"a line deleted", [](TMemoLines& l) { l.Delete(0); }, {"set b\r\nc\r\n"}},
      {"two lines at once",
       [](TMemoLines& l) {
         // Two lines added in one update arrive as a single change, which sets the whole text
         // although both went to the end.
         l.BeginUpdate();
         l.Add("d");
         l.Add("e");
         l.EndUpdate();
       },
       {"set a\r\nb\r\nc\r\nd\r\ne\r\n"}},
      {"one more line, but not at the end",
       [](TMemoLines& l) {
         // The count goes from 3 to 4, 3 and 4 again, so it ends one higher, as after a single
         // added line. The first line is different, though, and an append alone would leave "a" in
         // the window.
         l.BeginUpdate();
         l.Add("d");
         l.Delete(0);
         l.Insert(0, "x");
         l.EndUpdate();
       },
       {"set x\r\nb\r\nc\r\nd\r\n"}},
      {"a new text", [](TMemoLines& l) { l.SetText("p\nq\r\nr\rs"); }, {"set p\r\nq\r\nr\r\ns\r\n"}},
      {"cleared", [](TMemoLines& l) { l.Clear(); }, {"set "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingMemo* memo = Memo({"a", "b", "c"});
    c.Change(memo->Lines());
    EXPECT_EQ(memo->Calls, c.Calls);
    EXPECT_EQ(memo->GetText(), memo->Lines().Text());
  }
  // Lines handed over are copied, as one change.
  TRecordingMemo* memo = Memo({"a"});
  // A list that belongs to no memo; its two lines must still be there after the copy.
  TMemoLines other;
  other.SetText("y\r\nz");
  memo->Lines(other);
  EXPECT_EQ(memo->Calls, std::vector<std::string>{"set y\r\nz\r\n"});
  EXPECT_EQ(other.Count(), 2);
}

TEST_F(TextControls, LinesBeyondTheLimitAndItsBufferAreCutBackInOneStep) {
  TRecordingMemo* memo = Memo();
  // With a limit of 100 and a buffer of 20, up to 120 lines may stand; the 121st brings the count
  // back to 100, not to 120.
  memo->MaxLines(100);
  memo->MaxLinesBuffer(20);
  // Lines of different lengths, some with characters that take two UTF-8
  // bytes but one UTF-16 unit: the cut counts characters as the window does.
  auto line = [](int i) {
    std::string text = "línea " + std::to_string(i);
    for (int k = 0; k < i % 7; ++k) text += "é";
    return text;
  };
  int expectedCut = 0;
  for (int i = 1; i <= 120; ++i) {
    memo->Lines().Add(line(i));
    if (i <= 21) expectedCut += TKovaTextControl::TextLength(line(i)) + 2;
  }
  EXPECT_EQ(memo->Lines().Count(), 120);
  memo->Calls.clear();
  memo->Lines().Add(line(121));
  EXPECT_EQ(memo->Lines().Count(), 100);
  EXPECT_EQ(memo->Lines()[0], line(22));
  // The cut comes before the append, in one call for all 21 lines, so its count covers only text
  // the window already holds.
  EXPECT_EQ(memo->Calls, (std::vector<std::string>{"delete " + std::to_string(expectedCut), "append " + line(121) + "\r\n"}));
  EXPECT_EQ(memo->GetText(), memo->Lines().Text());

  // Without a buffer every line beyond the limit goes at once; a whole new
  // text is cut to its last lines; no limit keeps everything.
  TRecordingMemo* tight = Memo({"a", "b", "c"});
  tight->MaxLines(3);
  tight->Lines().Add("d");
  // "a" and its line break make the 3 units deleted.
  EXPECT_EQ(tight->Calls, (std::vector<std::string>{"delete 3", "append d\r\n"}));
  tight->Lines().SetText("1\r\n2\r\n3\r\n4\r\n5");
  EXPECT_EQ(tight->GetText(), "3\r\n4\r\n5\r\n");
  EXPECT_EQ(tight->Lines().Text(), "3\r\n4\r\n5\r\n");
  TRecordingMemo* unlimited = Memo({"a", "b", "c"});
  // A buffer without a limit cuts nothing: 3 lines and 10 more give 13.
  unlimited->MaxLinesBuffer(1);
  for (int i = 0; i < 10; ++i) unlimited->Lines().Add("x");
  EXPECT_EQ(unlimited->Lines().Count(), 13);
}

TEST_F(TextControls, AMemoWithoutPlatformLineEditsRaisesAndKeepsFollowingItsLines) {
  auto* memo = New<TBareMemo>(root.get());
  memo->Lines().SetText("a\r\nb");
  EXPECT_EQ(RaisedMessage([&] { memo->Lines().Add("c"); }), "PlatformAppendText must be overridden by platform memo");
  // Setting the limit does not cut yet; the next Add does. The cut is asked for before the append,
  // so its message is the one raised, and the list is already down to "d" by then.
  memo->MaxLines(1);
  EXPECT_EQ(RaisedMessage([&] { memo->Lines().Add("d"); }),
            "PlatformDeleteFromStart must be overridden by platform memo");
  // The list still tells the memo of its changes.
  EXPECT_EQ(memo->Lines().Text(), "d\r\n");
  // A limit of 0 means none, so the insert below keeps both lines. Going in at the front, it sets
  // the whole text, which this memo can do.
  memo->MaxLines(0);
  memo->Calls.clear();
  memo->Lines().Insert(0, "x");
  EXPECT_EQ(memo->Calls, std::vector<std::string>{"set x\r\nd\r\n"});
  EXPECT_EQ(RaisedMessage([&] { memo->Lines()[5]; }), "List index out of bounds (5)");
}

TEST_F(TextControls, MaxLengthCutsTheTextToItsFirstCharacters) {
  struct Case {
    const char* Text;
    int MaxLength;
    const char* Expected;
  };
  // A MaxLength of 0 means no limit. Lengths are UTF-16 units: the emoji takes both units of a
  // limit of 2, while "€" takes one and leaves room for "u".
  const Case cases[] = {
      {"abcdefg", 5, "abcde"}, {"abcdefg", 0, "abcdefg"}, {"abc", 5, "abc"},   {"abc", 3, "abc"},
      {"€uro!", 2, "€u"},      {"😀ab", 2, "😀"},          {"ßßßß", 1, "ß"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Text << " to " << c.MaxLength);
    TCountingEdit* edit = Edit(c.Text);
    edit->MaxLength(c.MaxLength);
    EXPECT_EQ(edit->GetText(), c.Expected);
    EXPECT_EQ(edit->TextsSet, std::string(c.Text) == c.Expected ? 0 : 1);
    TRecordingMemo* memo = Memo();
    // Written straight to the window string, not through the lines, so the cut works on what
    // GetText returns.
    memo->SetText(c.Text);
    memo->MaxLength(c.MaxLength);
    EXPECT_EQ(memo->GetText(), c.Expected);
  }
}

TEST_F(TextControls, CharCaseTurnsOnlyTheAsciiLetters) {
  struct Case {
    TEditCharCase CharCase;
    const char* Text;
    const char* Expected;
  };
  // Letters outside ASCII keep their case in both directions: "ß" is not turned into "SS", and "Ä"
  // and "Ü" stay capitals.
  const Case cases[] = {
      {ecUpperCase, "Straße abc1", "STRAßE ABC1"},
      {ecLowerCase, "ÄRGER Über ABC", "Ärger Über abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TCountingEdit* edit = Edit(c.Text);
    edit->CharCase(c.CharCase);
    EXPECT_EQ(edit->GetText(), c.Expected);
    // Back to normal case, the text stays as it is.
    edit->CharCase(ecNormal);
    EXPECT_EQ(edit->GetText(), c.Expected);
    // One text set in all, for the change of case; going back to ecNormal sets none.
    EXPECT_EQ(edit->TextsSet, 1);
  }
}

TEST_F(TextControls, NumbersOnlyKeepsDigitsAndNumberSigns) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  // Characters are kept one by one, without reading the text as a number: "+3.25e4" loses its "e"
  // and becomes "+3.254". With nothing to keep, the text ends up empty.
  const Case cases[] = {{"a1,5-b", "1,5-"}, {"+3.25e4", "+3.254"}, {"0123456789", "0123456789"}, {"abc", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TCountingEdit* edit = Edit(c.Text);
    edit->NumbersOnly(true);
    EXPECT_EQ(edit->GetText(), c.Expected);
    // A text it leaves as it is is not set again.
    EXPECT_EQ(edit->TextsSet, std::string(c.Text) == c.Expected ? 0 : 1);
  }
  TCountingEdit* edit = Edit("12");
  edit->NumbersOnly(true);
  // The filter works on the text present when it is turned on. A text set from code afterwards
  // keeps its "x", and turning the filter off does not touch it either.
  edit->SetText("x7");
  edit->NumbersOnly(false);
  EXPECT_EQ(edit->GetText(), "x7");
}

TEST_F(TextControls, TheTextGuardIsAFlagNotACounter) {
  TRecordingMemo* memo = Memo();
  int changes = 0;
  std::vector<TCoreObject*> senders;
  memo->OnChange = [&](TCoreObject* sender) {
    ++changes;
    senders.push_back(sender);
  };
  memo->BeginTextUpdate();
  memo->BeginTextUpdate();
  memo->CheckForTextChange();
  EXPECT_EQ(changes, 0);
  // One end undoes both begins. With a counter the guard would still be up here, and the next
  // check would report nothing.
  memo->EndTextUpdate();
  memo->CheckForTextChange();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(senders, std::vector<TCoreObject*>{memo});
}

}  // namespace
}  // namespace Kova
