/*
 * Runs the multi-line and single-line text controls against real Win32 windows and compares what a
 * control reports with what the system reports for its window: style, text, selection, parent and
 * painted pixels. A control made without a parent has no window until SetParent gives it one, so
 * properties set in between must show in the window as it is created. Notifications and colour
 * requests go to the parent window, which hands them on to the control the message names. OnChange
 * is counted to tell the changes that are reported from those that stay silent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kova.View.Win.Edit.h"
#include "Kova.View.Win.Memo.h"
#include "ControlWindows.h"
#include "TestTheater.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::TCapture;

// Asks the window itself, so a text that only the control remembers is not mistaken for one that
// is shown. The buffer has one place more than the length for the terminating null, and the resize
// cuts it to the characters copied: "ear" needs 4 places and ends with 3, an empty text needs 1
// and ends with 0.
std::string WindowText(HWND AHandle) {
  const int length = GetWindowTextLengthW(AHandle);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(AHandle, text.data(), length + 1)));
  return FromWide(text);
}

class WinTextControls : public Testing::ControlWindows {
protected:
  // Sets only the position, so the size stays the one the memo is made with. A null parent leaves
  // the memo without a window.
  TWinMemo* Memo(TKovaControl* AParent) {
    auto* memo = New<TWinMemo>(runtime.Runtime());
    memo->SetLeading(10);
    memo->SetTop(10);
    if (AParent) memo->SetParent(AParent);
    return memo;
  }
  TWinEdit* Edit(TKovaControl* AParent) { return Make<TWinEdit>(AParent, 10, 200, 200, 24); }
  // Counts the control's change events.
  static void CountChanges(TKovaTextControl* AControl, int& AChanges) {
    // The handler holds a reference to the caller's counter, so the counter must live as long as
    // the control can still raise OnChange.
    AControl->OnChange = [&AChanges](TCoreObject*) { ++AChanges; };
  }
};

// The styles are compared whole, so a missing bit and a surplus one both fail. The difference
// between two rows is what a property contributes: the read-only memo has 0x800 more than the
// plain one (ES_READONLY), the memo without word wrap 0x80 more (ES_AUTOHSCROLL).
TEST_F(WinTextControls, StylesAndSizeOfTheWindows) {
  struct Case {
    const char* Name;
    bool Memo;
    // Runs while the control has no window yet; null keeps the defaults.
    std::function<void(TKovaTextControl*)> Change;
    LONG_PTR Style;
  };
  const Case cases[] = {
      {"memo", true, nullptr, 0x50211044},
      {"read-only memo", true, [](TKovaTextControl* c) { c->ReadOnly(true); }, 0x50211844},
      {"memo without word wrap", true, [](TKovaTextControl* c) { static_cast<TWinMemo*>(c)->WordWrap(false); },
       0x502110C4},
      {"memo with both scroll bars", true,
       [](TKovaTextControl* c) { static_cast<TWinMemo*>(c)->ScrollBars(TScrollStyle::ssBoth); }, 0x50311044},
      {"memo without scroll bars", true,
       [](TKovaTextControl* c) { static_cast<TWinMemo*>(c)->ScrollBars(TScrollStyle::ssNone); }, 0x50011044},
      {"memo without tab stop", true, [](TKovaTextControl* c) { c->TabStop(false); }, 0x50201044},
      {"edit", false, nullptr, 0x50010080},
      {"read-only password edit that shows its selection", false,
       [](TKovaTextControl* c) {
         c->ReadOnly(true);
         static_cast<TWinEdit*>(c)->PasswordChar(u'*');
         c->HideSelection(false);
       },
       0x500109A0},
      {"centred upper-case number edit", false,
       [](TKovaTextControl* c) {
         c->Alignment(taCenter);
         static_cast<TWinEdit*>(c)->CharCase(ecUpperCase);
         static_cast<TWinEdit*>(c)->NumbersOnly(true);
       },
       0x50012089},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cast gives both branches one type; a memo pointer and an edit pointer have no common
    // type that the conditional could pick by itself.
    TKovaTextControl* control = c.Memo ? static_cast<TKovaTextControl*>(Memo(nullptr)) : Edit(nullptr);
    if (c.Change) c.Change(control);
    control->SetParent(View);
    ASSERT_NE(WindowOf(control), nullptr);
    wchar_t name[16] = {};
    GetClassNameW(WindowOf(control), name, 16);
    // Memo and edit share the system's EDIT class and differ in style only. Window class names
    // ignore case, so the comparison does too.
    EXPECT_EQ(_wcsicmp(name, L"EDIT"), 0);
    EXPECT_EQ(StyleOf(control), c.Style);
  }
  TWinMemo* memo = Memo(View);
  RECT frame{};
  GetWindowRect(WindowOf(memo), &frame);
  // Nothing in this test sets a size, so 200 x 150 is the memo's own default.
  EXPECT_EQ(frame.right - frame.left, 200);
  EXPECT_EQ(frame.bottom - frame.top, 150);
  // Read-only reaches a living memo at once.
  memo->ReadOnly(true);
  EXPECT_EQ(StyleOf(memo) & ES_READONLY, ES_READONLY);
}

// Changing the scroll bars of a living memo replaces its window. The text has to be carried over,
// and neither that nor SetText may count as an edit.
TEST_F(WinTextControls, ANewScrollStyleMakesANewWindowWithTheSameText) {
  TWinMemo* memo = Memo(View);
  int changes = 0;
  CountChanges(memo, changes);
  memo->SetText("first\r\nsecond");
  // Kept from before the change, because the control knows only its new window afterwards.
  const HWND before = WindowOf(memo);
  memo->ScrollBars(TScrollStyle::ssBoth);
  const HWND after = WindowOf(memo);
  EXPECT_FALSE(IsWindow(before));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetParent(after), WindowOf(View));
  EXPECT_EQ(StyleOf(memo) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  EXPECT_EQ(WindowText(after), "first\r\nsecond");
  memo->WordWrap(false);
  EXPECT_EQ(StyleOf(memo) & ES_AUTOHSCROLL, ES_AUTOHSCROLL);
  EXPECT_EQ(memo->GetText(), "first\r\nsecond");
  EXPECT_EQ(changes, 0);
}

TEST_F(WinTextControls, TheWindowShowsWhatLinesHold) {
  // Lines set before the window exists.
  TWinMemo* memo = Memo(nullptr);
  memo->Lines().Add("one");
  memo->Lines().Add("two");
  memo->SetParent(View);
  // Each line ends with a line break, the last one included.
  EXPECT_EQ(WindowText(WindowOf(memo)), "one\r\ntwo\r\n");

  // Every change of the lines, one added at the end or any other.
  int changes = 0;
  CountChanges(memo, changes);
  memo->Lines().Add("three");
  EXPECT_EQ(WindowText(WindowOf(memo)), memo->Lines().Text());
  EXPECT_EQ(changes, 1);  // appending is an edit of the window's text
  // An insertion at the front cannot be done by appending to the window's text, so it checks the
  // other way in which the window is brought up to date.
  memo->Lines().Insert(0, "x");
  EXPECT_EQ(WindowText(WindowOf(memo)), memo->Lines().Text());
  EXPECT_EQ(memo->Lines().Count(), 4);
  memo->MaxLines(3);
  memo->MaxLinesBuffer(1);
  // Four lines stand here before the limit is put to use, and the three additions must leave just
  // themselves. The accented letters matter for the caret check below: the text is 12 UTF-16 units
  // long but 15 bytes in UTF-8, so a caret placed by bytes would not match the window's length.
  for (const char* line : {"é1", "é2", "é3"}) memo->Lines().Add(line);
  EXPECT_EQ(memo->Lines().Text(), "é1\r\né2\r\né3\r\n");
  EXPECT_EQ(WindowText(WindowOf(memo)), memo->Lines().Text());
  // The caret follows the appended line.
  EXPECT_EQ(memo->GetSelStart(), static_cast<int>(GetWindowTextLengthW(WindowOf(memo))));
}

// Ten thousand characters show that reading sizes its buffer by the text; a fixed small buffer
// would cut it.
TEST_F(WinTextControls, TextsAreReadBackWhole) {
  const std::string longText(10000, 'q');
  TWinEdit* edit = Edit(View);
  edit->SetText(longText);
  EXPECT_EQ(edit->GetText(), longText);
  TWinMemo* memo = Memo(View);
  memo->SetText(longText);
  EXPECT_EQ(memo->GetText(), longText);
}

TEST_F(WinTextControls, AReadOnlyMemoPaintsItsBackgroundUnderAShorterText) {
  // Under a framework view and directly under a container window.
  for (TKovaControl* parent : std::vector<TKovaControl*>{View, Host}) {
    SCOPED_TRACE(parent == View ? "in a view" : "in a container");
    // The view is hidden for the second pass so that it does not cover the memo, which is then its
    // sibling in the host.
    View->Visible(parent == View);
    TWinMemo* memo = Memo(nullptr);
    memo->ReadOnly(true);
    // Without scroll bars the pixel near the lower right corner belongs to the text area and can
    // serve as the background sample.
    memo->ScrollBars(TScrollStyle::ssNone);
    memo->SetParent(parent);
    std::string longText;
    for (int i = 0; i < 8; ++i) longText += "WWWWWWWWWWWWWWWW\r\n";
    memo->SetText(longText);
    PumpMessages(300);
    // Captured first to prove that the long text really was on screen; otherwise finding no ink
    // later would prove nothing.
    const TCapture full(WindowOf(memo));
    memo->SetText("x");
    PumpMessages(300);
    const TCapture shot(WindowOf(memo));
    const uint32_t background = shot.Rgb(shot.Width - 3, shot.Height - 3);
    int ink = 0;
    int inkBefore = 0;
    // Below the first line, where the longer text stood.
    for (int y = 25; y < shot.Height - 2; ++y)
      for (int x = 2; x < shot.Width - 2; ++x) {
        ink += shot.Rgb(x, y) != background;
        inkBefore += full.Rgb(x, y) != background;
      }
    EXPECT_GT(inkBefore, 100) << "the long text was never drawn";
    EXPECT_EQ(ink, 0);
    EXPECT_EQ(background, 0xFFFFFFu);  // the system window colour under Wine
    memo->Free();
  }
}

TEST_F(WinTextControls, ColourRequestsAreAnsweredWithTheMemosBrush) {
  TWinMemo* memo = Memo(View);
  HDC dc = CreateCompatibleDC(nullptr);
  // Plays the part of the system: an edit window asks its parent for colours, passing the device
  // context and its own handle. The answer is the brush, and the background colour is left in the
  // device context.
  auto ask = [&](UINT AMsg) {
    return SendMessageW(WindowOf(View), AMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(WindowOf(memo)));
  };
  const LRESULT windowBrush = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(memo->BackgroundBrush(), nullptr);
  // A memo with no colour of its own still answers the static request with the window brush.
  // Read-only edit controls ask with this message, and the system's default answer would not be
  // the window colour.
  EXPECT_EQ(ask(WM_CTLCOLORSTATIC), windowBrush);
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  memo->Color(0xFF00FF00);
  ASSERT_NE(memo->BackgroundBrush(), nullptr);
  for (UINT message : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
    EXPECT_EQ(ask(message), reinterpret_cast<LRESULT>(memo->BackgroundBrush()));
    EXPECT_EQ(GetBkColor(dc), RGB(0, 255, 0));
  }
  // Colour 0 takes the memo's own brush away again.
  memo->Color(0);
  EXPECT_EQ(memo->BackgroundBrush(), nullptr);
  EXPECT_NE(ask(WM_CTLCOLOREDIT), 0);  // the system's default
  DeleteDC(dc);
}

TEST_F(WinTextControls, AnEditShowsItsTextAndReportsOnlyEditsOfIt) {
  TWinEdit* edit = Edit(nullptr);
  int changes = 0;
  CountChanges(edit, changes);
  edit->SetText("early");
  // The limit also cuts a text the edit already holds, here before there is a window: "early"
  // becomes "ear".
  edit->MaxLength(3);
  EXPECT_EQ(edit->GetText(), "ear");
  edit->SetParent(View);
  EXPECT_EQ(WindowText(WindowOf(edit)), "ear");
  // The first window puts the caret at the start.
  EXPECT_EQ(edit->GetSelStart(), 0);
  EXPECT_EQ(edit->GetSelLength(), 0);
  edit->SetText("abc");
  EXPECT_EQ(changes, 0);
  // Typing is limited to MaxLength and raises OnChange.
  edit->SetText("");
  // Each WM_CHAR is one typed character and raises one change, three in all. The text is then at
  // its limit of 3, so the "z" that follows is dropped.
  for (wchar_t key : std::wstring(L"wxy")) SendMessageW(WindowOf(edit), WM_CHAR, key, 1);
  EXPECT_EQ(changes, 3);
  SendMessageW(WindowOf(edit), WM_CHAR, L'z', 1);
  EXPECT_EQ(edit->GetText(), "wxy");
  // Start and length, not start and end: this selects "xy".
  edit->SetSelection(1, 2);
  EXPECT_EQ(edit->GetSelStart(), 1);
  EXPECT_EQ(edit->GetSelLength(), 2);
  edit->ClearSelection();
  EXPECT_EQ(edit->GetSelLength(), 0);
  edit->SetFocus();
  EXPECT_TRUE(edit->HasFocus());
}

// Besides EN_CHANGE, the edit takes a command of code 0 as a changed text;
// the memo does not. Neither takes another code.
TEST_F(WinTextControls, WhichReflectedCommandsRaiseOnChange) {
  struct Case {
    const char* Name;
    bool IsEdit;
    WORD Code;
    int Changes;
  };
  const Case cases[] = {
      {"edit, EN_CHANGE", true, EN_CHANGE, 1}, {"edit, code 0", true, 0, 1},
      {"edit, EN_UPDATE", true, EN_UPDATE, 0}, {"memo, EN_CHANGE", false, EN_CHANGE, 1},
      {"memo, code 0", false, 0, 0},           {"memo, EN_UPDATE", false, EN_UPDATE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKovaTextControl* control = c.IsEdit ? static_cast<TKovaTextControl*>(Edit(View)) : Memo(View);
    int changes = 0;
    CountChanges(control, changes);
    // Sent to the view, as a native control notifies its parent. The high word carries the code
    // and lParam the window, by which the view finds the control to hand the command to.
    SendMessageW(WindowOf(View), WM_COMMAND, MAKEWPARAM(0, c.Code), reinterpret_cast<LPARAM>(WindowOf(control)));
    EXPECT_EQ(changes, c.Changes);
    control->Free();
  }
}

// Losing the parent must not cost a control its window: the same handle is expected with no parent
// and again under another view.
TEST_F(WinTextControls, TheWindowOutlivesTheLossOfItsParent) {
  auto* other = Make<TWinView>(Host, 0, 0, 400, 300);
  TWinEdit* edit = Edit(View);
  TWinMemo* memo = Memo(View);
  for (TKovaTextControl* control : std::vector<TKovaTextControl*>{edit, memo}) {
    SCOPED_TRACE(control == edit ? "edit" : "memo");
    control->SetText("kept text");
    const HWND window = WindowOf(control);
    control->SetParent(nullptr);
    EXPECT_EQ(WindowOf(control), window);
    EXPECT_EQ(control->GetText(), "kept text");
    control->SetParent(other);
    EXPECT_EQ(WindowOf(control), window);
    EXPECT_EQ(GetParent(window), WindowOf(other));
  }
  // An edit whose window the system ends starts its next one with the text
  // and selection it saved.
  edit->SetSelection(2, 3);
  edit->SetParent(nullptr);
  // Ends the window without going through the control, which must notice, drop the handle and
  // still answer with its text. The selection to bring back starts at 2 with length 3, the "pt "
  // of "kept text".
  DestroyWindow(WindowOf(edit));
  EXPECT_FALSE(edit->IsHandleAllocated());
  EXPECT_EQ(edit->GetText(), "kept text");
  edit->SetParent(View);
  ASSERT_TRUE(edit->IsHandleAllocated());
  EXPECT_EQ(WindowText(WindowOf(edit)), "kept text");
  EXPECT_EQ(edit->GetSelStart(), 2);
  EXPECT_EQ(edit->GetSelLength(), 3);
}

// Unlike a stack, these controls raise nothing when their window cannot be made; an exception from
// SetParent would fail the test. The next usable parent must still get them a window.
TEST_F(WinTextControls, AWindowTheSystemRefusesLeavesTheControlWithoutOneAndRaisesNothing) {
  auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
  stale->MakeStale();
  for (TKovaTextControl* control : std::vector<TKovaTextControl*>{Memo(nullptr), Edit(nullptr)}) {
    control->SetParent(stale);
    EXPECT_FALSE(control->IsHandleAllocated());
    control->SetParent(View);
    EXPECT_TRUE(control->IsHandleAllocated());
  }
  stale->Forget();
}

TEST_F(WinTextControls, AMemoLeavesTabAndAltKeysToTheWindowAroundIt) {
  TWinMemo* memo = Memo(View);
  const LRESULT code = SendMessageW(WindowOf(memo), WM_GETDLGCODE, 0, 0);
  // A control that wants all keys would keep Tab from moving the focus in a dialog; typed
  // characters must still be asked for.
  EXPECT_EQ(code & DLGC_WANTALLKEYS, 0);
  EXPECT_NE(code & DLGC_WANTCHARS, 0);
  // A key the stage consumes never reaches the window.
  auto* stage = New<Testing::TTestStage>(runtime.Runtime());
  stage->KeyPreview(true);
  Host->SetParent(stage);
  // Setting the key to 0 consumes it. End would have moved the caret to 3, so it staying at 0
  // shows the key was stopped; Right is let through and moves it to 1.
  stage->OnKeyDown = [](TCoreObject*, uint16_t& key, TShiftState) {
    if (key == VK_END) key = 0;
  };
  memo->SetText("abc");
  memo->SetSelection(0, 0);
  SendMessageW(WindowOf(memo), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(memo->GetSelStart(), 0);
  SendMessageW(WindowOf(memo), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(memo->GetSelStart(), 1);
}

// A memo and an edit as a person sees them; KOVA_SCREENSHOT names a folder
// to keep the picture in.
TEST_F(WinTextControls, AMemoAndAnEditAsAPersonSeesThem) {
  View->Color(0xFFF4F1EA);
  TWinMemo* memo = Memo(View);
  memo->SetBounds(10, 10, 220, 90);
  memo->ReadOnly(true);
  for (const char* line : {"09:14:02 Deck opened", "09:14:03 Card 17 shown", "09:14:09 Answer: right (+10)",
                           "09:14:10 Streak 3 days", "09:14:12 Card 4 shown"})
    memo->Lines().Add(line);
  // The three controls stand below one another without overlapping: the memo ends at 100, this
  // edit spans 108 to 130 and the password edit 138 to 160.
  TWinEdit* edit = Make<TWinEdit>(View, 10, 108, 150, 22);
  edit->SetText("Search the deck");
  TWinEdit* password = Make<TWinEdit>(View, 10, 138, 150, 22);
  password->SetText("secret");
  // Set on a living window here, while the style table sets it before there is one.
  password->PasswordChar(u'*');
  PumpMessages(500);
  RECT client{};
  GetClientRect(WindowOf(Host), &client);
  for (TKovaControl* control : std::vector<TKovaControl*>{memo, edit, password}) {
    // Inside the window, so the capture shows it and not what lies off screen.
    ASSERT_LE(control->Top() + control->Height(), client.bottom);
    const TCapture part(WindowOf(control));
    int ink = 0;
    // A pixel counts as ink when its low byte is in the darker half, so a white background adds
    // nothing.
    for (uint32_t pixel : part.Pixels) ink += (pixel & 0xFF) < 0x80;
    EXPECT_GT(ink, 30);
  }
  if (const char* folder = std::getenv("KOVA_SCREENSHOT")) TCapture(WindowOf(View)).Save(std::string(folder) + "/memo-and-edit.bmp");
}

}  // namespace
}  // namespace Kova
