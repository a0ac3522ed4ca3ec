/*
 * Exercises real Win32 button, label and icon windows through messages and system calls, then
 * compares what the window shows with what the control reports. The fixture's helpers make
 * controls either under a parent, which gives them a window at once, or with a null parent, in
 * which case the window comes with the later SetParent; many tests rely on that to compare a
 * setting made before the window with the same setting made on it. Posted input runs through the
 * thread's message queue, while sent messages reach the window procedure directly. Exceptions from
 * handlers collect in Raised, which has to be empty again when a test ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Platform.Fonts.h"
#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.Font.h"
#include "Kova.View.Win.Icon.h"
#include "Kova.View.Win.LabelUnit.h"
#include "ControlWindows.h"
#include "RaisedMessage.h"
#include "TestTheater.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::RaisedMessage;
using Testing::TRecordingButton;

// Alpha is the top byte and red comes next, the reverse of a COLORREF, which keeps red in its
// lowest byte: kRed here is compared with RGB(255, 0, 0) below. The tests use 0 for no colour set.
constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;
constexpr TAlphaColor kGreen = 0xFF00FF00;

// One message posted to a window, as the input queue would deliver it.
struct TInput {
  UINT Msg;
  WPARAM WParam;
};

// The release carries 0 because the left button is no longer down when it is reported.
const std::vector<TInput> kMouseClick{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}};
const std::vector<TInput> kSpace{{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}};
const std::vector<TInput> kEnter{{WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}};
// The virtual key code of a letter is its capital's character code, so 'A' serves as both.
const std::vector<TInput> kLetter{{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}};

// Posts the whole sequence before pumping, so press and release wait in the queue together as they
// do after a quick click. A mouse message reads the last argument as the point 5,7; a key message
// reads the same bits as repeat count 5 and scan code 7, and the key tests still expect a single
// click.
void Post(HWND AHandle, const std::vector<TInput>& AInput) {
  for (const TInput& input : AInput) PostMessageW(AHandle, input.Msg, input.WParam, MAKELPARAM(5, 7));
  PumpMessages();
}

class WinControls : public Testing::ControlWindows {
protected:
  // The handler keeps the pointer, not the number, so the counter has to live as long as the
  // handler can run. A test that assigns OnClick afterwards replaces this counting instead of
  // adding to it.
  TRecordingButton* Button(TKovaControl* AParent, int* AClicks = nullptr) {
    auto* button = Make<TRecordingButton>(AParent, 10, 10, 120, 30);
    if (AClicks) button->OnClick = [AClicks](TCoreObject*) { ++*AClicks; };
    return button;
  }
  TWinLabel* Label(TKovaControl* AParent) { return Make<TWinLabel>(AParent, 10, 60, 120, 30); }
  // A button, a label or an icon.
  TKovaControl* Control(const std::string& AKind, TKovaControl* AParent) {
    if (AKind == "button") return Button(AParent);
    if (AKind == "label") return Label(AParent);
    return Make<TWinIcon>(AParent, 0, 0, 30, 30);
  }

  // The height of the font the control's window draws with, in pixels: the
  // character height (negative) of a button's or label's font, the cell
  // height of an icon's glyph font.
  static int WindowFontHeight(TKovaControl* AControl) {
    // Zeroed first, so a window without a font yields 0: GetObjectW then fails and leaves the
    // structure as it was.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(WindowOf(AControl), WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font.lfHeight;
  }

  // The answer of the label's parent to a colour request, drawn into a
  // 200 x 50 white bitmap.
  struct TColourAnswer {
    LRESULT Brush;
    COLORREF Text;
    COLORREF Pixel;
    int BkMode;
  };
  // Plays the part of a static control about to paint: hands the parent a device context and reads
  // back what the parent left in it. The label needs a parent with a window, since the request
  // goes to that window.
  TColourAnswer AskColours(TWinLabel* ALabel) {
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, with row 0 at the top; 32 bits per pixel keep
    // colours exact, so GetPixel can be compared with an RGB value.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -50, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 50};
    // A new bitmap's pixels are black; the white ground makes a red or blue pixel proof that the
    // parent painted there while answering.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TColourAnswer answer{};
    // The message takes the device context in wParam and the asking child in lParam; the child's
    // handle is what tells the parent which label's colours are wanted.
    answer.Brush = SendMessageW(WindowOf(ALabel->Parent()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                reinterpret_cast<LPARAM>(WindowOf(ALabel)));
    answer.Text = GetTextColor(dc);
    answer.Pixel = GetPixel(dc, 5, 5);
    answer.BkMode = GetBkMode(dc);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return answer;
  }
};

// Compares complete style values, so a missing bit and a stray one both fail. Each setting is
// tried on two paths: stored by the control and used when its window is created, and applied to a
// window that already exists.
TEST_F(WinControls, StylesReadBackWhetherSetBeforeOrAfterTheWindow) {
  struct Case {
    const char* Name;
    const char* Kind;
    std::function<void(TKovaControl*)> Change;
    LONG_PTR Style;
    LONG_PTR ExStyle;
  };
  // Against the plain button's 0x50010F00, Default adds 0x1, WordWrap adds 0x2000 and clearing
  // TabStop takes away 0x10000, while the command link leaves the value alone. A null Change means
  // the control is tested with its defaults.
  const Case cases[] = {
      {"button", "button", nullptr, 0x50010F00, 0},
      {"default button", "button", [](TKovaControl* c) { static_cast<TWinButton*>(c)->Default(true); }, 0x50010F01, 0},
      {"wrapping button", "button", [](TKovaControl* c) { static_cast<TWinButton*>(c)->WordWrap(true); }, 0x50012F00,
       0},
      {"command link", "button", [](TKovaControl* c) { static_cast<TWinButton*>(c)->Style(bsCommandLink); },
       0x50010F00, 0},
      {"button without tab stop", "button", [](TKovaControl* c) { c->TabStop(false); }, 0x50000F00, 0},
      {"label", "label", nullptr, 0x50010100, 0x20},
      {"centred label",
       "label",
       [](TKovaControl* c) {
         static_cast<TWinLabel*>(c)->Alignment(taCenter);
         static_cast<TWinLabel*>(c)->Layout(tlCenter);
       },
       0x50010301, 0x20},
      {"centred wrapping label",
       "label",
       [](TKovaControl* c) {
         static_cast<TWinLabel*>(c)->Alignment(taCenter);
         static_cast<TWinLabel*>(c)->Layout(tlCenter);
         // Wrapping changes how the centred layout is expressed: the expected value drops 0x200
         // from the centred label's 0x50010301 and becomes 0x50010101.
         static_cast<TWinLabel*>(c)->WordWrap(true);
       },
       0x50010101, 0x20},
      {"right label with word ellipsis",
       "label",
       [](TKovaControl* c) {
         // The two settings together add 0xC002 to the plain label's 0x50010100, giving
         // 0x5001C102.
         static_cast<TWinLabel*>(c)->Alignment(taRightJustify);
         static_cast<TWinLabel*>(c)->EllipsisPosition(epWordEllipsis);
       },
       0x5001C102, 0x20},
      {"icon", "icon", nullptr, 0x50000201, 0},
  };
  for (const Case& c : cases) {
    for (bool before : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.Name << (before ? ", set before the window" : ", set on the window"));
      TKovaControl* control = Control(c.Kind, nullptr);
      // An empty std::function throws when called, so the rows without a change have to be skipped
      // here and below.
      if (before && c.Change) c.Change(control);
      control->SetParent(View);
      if (!before && c.Change) c.Change(control);
      ASSERT_NE(WindowOf(control), nullptr);
      wchar_t name[16] = {};
      GetClassNameW(WindowOf(control), name, 16);
      // Window class names are case-insensitive and the system may report "Button", hence the
      // comparison without case. Labels and icons are both built on the static class.
      EXPECT_EQ(_wcsicmp(name, c.Kind == std::string("button") ? L"BUTTON" : L"STATIC"), 0);
      EXPECT_EQ(StyleOf(control), c.Style);
      EXPECT_EQ(GetWindowLongPtrW(WindowOf(control), GWL_EXSTYLE), c.ExStyle);
    }
  }
  // Switching an ellipsis off clears its bits; a label made opaque keeps its
  // extended style.
  TWinLabel* label = Label(View);
  label->EllipsisPosition(epWordEllipsis);
  label->EllipsisPosition(epNone);
  label->Transparent(false);
  // Back to exactly the plain label's value from the table, so the ellipsis leaves nothing behind.
  EXPECT_EQ(StyleOf(label), 0x50010100);
  EXPECT_EQ(GetWindowLongPtrW(WindowOf(label), GWL_EXSTYLE), 0x20);
  // The same setting made before there is a window does reach the extended style: 0 here, against
  // 0x20 for the label that was already on screen.
  TWinLabel* opaque = Label(nullptr);
  opaque->Transparent(false);
  opaque->SetParent(View);
  EXPECT_EQ(GetWindowLongPtrW(WindowOf(opaque), GWL_EXSTYLE), 0);
}

// The control raises its own click, and the native button also notifies its parent with BN_CLICKED
// for some inputs. Counting both would make one mouse click two, so the test checks the count per
// input and the notifications separately.
TEST_F(WinControls, AButtonClicksOncePerMouseOrKeyClick) {
  struct Case {
    const char* Name;
    std::vector<TInput> Input;
    int Clicks;
  };
  const Case cases[] = {{"mouse", kMouseClick, 1}, {"Space", kSpace, 1}, {"Enter", kEnter, 1}, {"letter", kLetter, 0}};
  int clicks = 0;
  TRecordingButton* button = Button(View, &clicks);
  std::vector<TCoreObject*> senders;
  // Takes the place of the counter installed by Button, so a click is still counted once while its
  // sender is recorded too.
  button->OnClick = [&](TCoreObject* sender) {
    ++clicks;
    senders.push_back(sender);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The count restarts for each input, but senders keeps growing across the cases.
    clicks = 0;
    Post(WindowOf(button), c.Input);
    EXPECT_EQ(clicks, c.Clicks);
  }
  // One entry each for mouse, Space and Enter, and none for the letter.
  EXPECT_EQ(senders, std::vector<TCoreObject*>(3, button));
  // The native button clicked as well (mouse and Space), and that did not count.
  EXPECT_EQ(button->Reflected, (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
}

// The stage's handlers set Space to 0 on both press and release, and the test makes sure that
// neither half gets through to the native button.
TEST_F(WinControls, AKeyTheStageConsumesNeverReachesTheButton) {
  ConsumeSpaceAtTheStage();
  int clicks = 0;
  TRecordingButton* button = Button(View, &clicks);
  Post(WindowOf(button), kSpace);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->Reflected, std::vector<WORD>{});
  // A press that slipped through would leave the native button pushed, even if no click followed.
  EXPECT_EQ(SendMessageW(WindowOf(button), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  // Enter is not consumed, which shows that the preview withholds a key by its handler's decision
  // and does not cut the button off from the keyboard.
  Post(WindowOf(button), kEnter);
  EXPECT_EQ(clicks, 1);
  // Two entries per key, one for the press and one for the release; the handler records the key
  // before it zeroes it.
  EXPECT_EQ(StageKeys, (std::vector<uint16_t>{VK_SPACE, VK_SPACE, VK_RETURN, VK_RETURN}));
}

// Sends input to the button whose window is being given its font, which
// happens while the window is being made.
HHOOK gCreationHook = nullptr;
// Hook procedure that sees messages sent on this thread before the window procedure does. It fires
// once, at the first WM_SETFONT for a window of the button class, a moment when the window exists
// but its control has not finished making it.
LRESULT CALLBACK ClickWhileCreating(int ACode, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  wchar_t name[16] = {};
  // For other codes lParam need not point to a message, so the code is tested before the structure
  // is read.
  if (ACode == HC_ACTION && message->message == WM_SETFONT && GetClassNameW(message->hwnd, name, 16) &&
      _wcsicmp(name, L"BUTTON") == 0) {
    // Unhooked before sending, so the two messages below do not come back through this procedure.
    // The null left behind tells the test that the hook did fire.
    UnhookWindowsHookEx(gCreationHook);
    gCreationHook = nullptr;
    SendMessageW(message->hwnd, WM_LBUTTONUP, 0, 0);
    SendMessageW(message->hwnd, WM_KEYUP, VK_SPACE, 0);
  }
  return CallNextHookEx(nullptr, ACode, wParam, lParam);
}

TEST_F(WinControls, InputWhileTheWindowIsMadeClicksNothing) {
  int clicks = 0;
  TRecordingButton* button = Button(nullptr, &clicks);
  // Limited to the current thread, which is why no module handle is needed for the procedure.
  gCreationHook = SetWindowsHookExW(WH_CALLWNDPROC, ClickWhileCreating, nullptr, GetCurrentThreadId());
  ASSERT_NE(gCreationHook, nullptr);
  button->SetParent(View);
  // Without this check, a hook that never fired would let the zero count below pass without
  // testing anything.
  EXPECT_EQ(gCreationHook, nullptr) << "the hook never saw the window get its font";
  if (gCreationHook) UnhookWindowsHookEx(gCreationHook);
  EXPECT_EQ(clicks, 0);
  // The very message that was ignored during creation now clicks, even without a press before it.
  // So the zero above comes from the window being unfinished, not from a message that could not
  // click anyway.
  SendMessageW(WindowOf(button), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(clicks, 1);
}

// The handler throws in the middle of input handling. The exception has to end up with the
// application's handler, and the native button still has to finish processing the release, or it
// would stay pushed and keep the mouse captured.
TEST_F(WinControls, ARaisingClickHandlerReachesTheApplicationAndTheButtonLivesOn) {
  TRecordingButton* button = Button(View);
  button->OnClick = [](TCoreObject*) { throw Exception("no card"); };
  Post(WindowOf(button), kMouseClick);
  EXPECT_EQ(Raised, std::vector<std::string>{"no card"});
  // TearDown expects Raised to be empty, so the expected exception has to be taken out once it is
  // checked.
  Raised.clear();
  // The native button saw the release: not left pressed or holding the mouse.
  EXPECT_EQ(SendMessageW(WindowOf(button), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  EXPECT_NE(GetCapture(), WindowOf(button));
  int clicks = 0;
  button->OnClick = [&](TCoreObject*) { ++clicks; };
  Post(WindowOf(button), kMouseClick);
  EXPECT_EQ(clicks, 1);
}

// Without a handler of its own the label passes the click to its parent, and the sender is then
// the parent, not the label. Once the label has a handler the parent's stays silent: the second
// list holds the label alone.
TEST_F(WinControls, ALabelClickGoesToItsHandlerOrItsParents) {
  TWinLabel* label = Label(View);
  std::vector<TCoreObject*> senders;
  View->OnClick = [&](TCoreObject* sender) { senders.push_back(sender); };
  Post(WindowOf(label), kMouseClick);
  EXPECT_EQ(senders, std::vector<TCoreObject*>{View});
  senders.clear();
  label->OnClick = [&](TCoreObject* sender) { senders.push_back(sender); };
  Post(WindowOf(label), kMouseClick);
  EXPECT_EQ(senders, std::vector<TCoreObject*>{label});
}

TEST_F(WinControls, MouseEventsReachButtonsAndLabels) {
  for (const char* kind : {"button", "label"}) {
    SCOPED_TRACE(kind);
    // The two branches have different pointer types; the cast on one of them gives the conditional
    // expression a common type.
    TKovaControl* control = kind == std::string("button") ? static_cast<TKovaControl*>(Button(View)) : Label(View);
    std::vector<std::string> events;
    control->OnMouseEnter = [&](TCoreObject*) { events.push_back("enter"); };
    control->OnMouseLeave = [&](TCoreObject*) { events.push_back("leave"); };
    control->OnMouseDown = [&](TCoreObject*, TMouseButton, TShiftState, int x, int y) {
      events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    control->OnMouseUp = [&](TCoreObject*, TMouseButton, TShiftState, int x, int y) {
      events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    HWND handle = WindowOf(control);
    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 7));
    // A second move inside the control must not enter again: the expected list has one "enter"
    // before the "leave".
    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(6, 7));
    SendMessageW(handle, WM_MOUSELEAVE, 0, 0);
    // After the leave, the next move counts as a new entry, so the control has to reset its hover
    // state when the mouse leaves.
    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 7));
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    SendMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
    // Only the label reports presses and releases of its own.
    std::vector<std::string> expected{"enter", "leave", "enter"};
    if (kind == std::string("label")) expected.insert(expected.end(), {"down 5,7", "up 5,7"});
    EXPECT_EQ(events, expected);
  }
}

// Losing the parent destroys the window, so text changed directly on the window has to be fetched
// by the control before that, then written to the next window.
TEST_F(WinControls, TheCaptionSurvivesANewParent) {
  auto* other = Make<TWinView>(Host, 0, 0, 400, 300);
  for (const char* kind : {"button", "label"}) {
    SCOPED_TRACE(kind);
    TKovaControl* control = kind == std::string("button") ? static_cast<TKovaControl*>(Button(View)) : Label(View);
    control->Caption("Play");
    // Differs from the text set through the control, so a stale copy kept by the control would
    // show up as "Play".
    SetWindowTextW(WindowOf(control), L"Play now");  // the window's text is the caption
    EXPECT_EQ(control->Caption(), "Play now");
    control->SetParent(nullptr);
    EXPECT_FALSE(control->IsHandleAllocated());
    EXPECT_EQ(control->Caption(), "Play now");
    control->SetParent(other);
    ASSERT_NE(WindowOf(control), nullptr);
    EXPECT_EQ(GetParent(WindowOf(control)), WindowOf(other));
    wchar_t text[32] = {};
    GetWindowTextW(WindowOf(control), text, 32);
    EXPECT_EQ(std::wstring(text), L"Play now");
  }
}

// Visible is the control's own wish, whereas IsWindowVisible also looks at the parents. Under a
// hidden parent the two therefore differ until that parent is shown.
TEST_F(WinControls, AVisibleControlShowsWithAParentShownLater) {
  auto* hidden = Make<TWinView>(Host, 0, 0, 400, 300);
  hidden->Visible(false);
  for (const char* kind : {"button", "label", "icon"}) {
    SCOPED_TRACE(kind);
    TKovaControl* control = Control(kind, nullptr);
    control->Visible(false);
    control->SetParent(hidden);
    EXPECT_EQ(StyleOf(control) & WS_VISIBLE, 0);  // a hidden control gets a hidden window
    control->Visible(true);
    EXPECT_TRUE(control->Visible());
    EXPECT_FALSE(IsWindowVisible(WindowOf(control)));
  }
  hidden->Visible(true);
  // Covers the children added in the loop above without touching them again: showing the parent
  // has to be enough.
  for (int i = 0; i < hidden->GetChildCount(); ++i) EXPECT_TRUE(IsWindowVisible(WindowOf(hidden->GetChild(i)))) << i;
}

// Setting Visible to the value it already has must leave the window alone. The test changes the
// window directly to make such a needless call visible.
TEST_F(WinControls, OnlyAChangeOfVisibilityReachesTheWindow) {
  for (const char* kind : {"button", "label", "icon"}) {
    SCOPED_TRACE(kind);
    TKovaControl* control = Control(kind, View);
    const HWND window = WindowOf(control);
    ASSERT_NE(window, nullptr);
    control->Visible(false);
    EXPECT_FALSE(IsWindowVisible(window));
    control->Visible(true);
    EXPECT_TRUE(IsWindowVisible(window));
    // Shown or hidden behind the control's back, the window stays so while
    // the control is told what it is already.
    ShowWindow(window, SW_HIDE);
    // The control already believes it is visible, so a call passed on to the window would bring it
    // back.
    control->Visible(true);
    EXPECT_FALSE(IsWindowVisible(window));
    // A real change this time, from true to false; it brings the control to hidden so that the
    // repeat below is again no change.
    control->Visible(false);
    ShowWindow(window, SW_SHOW);
    control->Visible(false);
    EXPECT_TRUE(IsWindowVisible(window));
  }
}

// A label's window is never disabled.
TEST_F(WinControls, AWindowIsEnabledExactlyWhenItsControlIsButALabelsAlways) {
  const struct {
    const char* Kind;
    bool FollowsEnabled;
  } kinds[] = {{"button", true}, {"label", false}, {"icon", true}};
  for (const auto& k : kinds) {
    for (bool before : {true, false}) {
      SCOPED_TRACE(testing::Message() << k.Kind
                                      << (before ? ", disabled before the window" : ", disabled on the window"));
      TKovaControl* control = Control(k.Kind, nullptr);
      if (before) control->Enabled(false);
      control->SetParent(View);
      if (!before) control->Enabled(false);
      EXPECT_FALSE(control->Enabled());
      // For a label the expectation is turned round: the control reports disabled while its window
      // stays enabled. Comparing with 0 turns the BOOL into a bool that can be compared with the
      // flag.
      EXPECT_EQ(IsWindowEnabled(WindowOf(control)) != 0, !k.FollowsEnabled);
      control->Enabled(true);
      EXPECT_TRUE(IsWindowEnabled(WindowOf(control)));
    }
  }
}

// A failed creation has to surface as an exception naming the kind of window, and must leave the
// control without a half-made handle and still usable.
TEST_F(WinControls, AWindowTheSystemRefusesRaisesAndLeavesNoWindow) {
  auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
  stale->MakeStale();
  const struct {
    TKovaControl* Control;
    const char* Message;
  } cases[] = {{Button(nullptr), "Failed to create button window"},
               {Label(nullptr), "Failed to create label window"},
               {Make<TWinIcon>(nullptr, 0, 0, 30, 30), "Failed to create icon window"}};
  // The controls start without a parent, so SetParent on the stale one is their first attempt to
  // create a window.
  for (const auto& c : cases) {
    EXPECT_EQ(RaisedMessage([&] { c.Control->SetParent(stale); }), c.Message);
    EXPECT_FALSE(c.Control->IsHandleAllocated());
    c.Control->SetParent(View);  // not stuck: the next parent gives it a window
    EXPECT_TRUE(c.Control->IsHandleAllocated()) << c.Message;
  }
  stale->Forget();
}

// The parent answers for its labels: it paints the background into the device context, sets text
// colour and background mode there, and returns a brush. The label's own colour wins over the
// view's, and with neither set the system's window colour is used.
TEST_F(WinControls, LabelColoursAreAnsweredForTheirParents) {
  struct Case {
    const char* Name;
    TAlphaColor LabelColour;
    TAlphaColor ViewColour;
    COLORREF Pixel;
    bool OwnBrush;
  };
  // Worked through for the second row: the label has 0, the view kBlue, so the pixel turns RGB(0,
  // 0, 255) and the answer is the stock null brush, which paints nothing over that background.
  // With a colour of its own the label gets a real brush.
  const Case cases[] = {
      {"own colour", kRed, kBlue, RGB(255, 0, 0), true},
      {"the parent's colour", 0, kBlue, RGB(0, 0, 255), false},
      {"no colour anywhere", 0, 0, GetSysColor(COLOR_WINDOW), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* view = Make<TWinView>(Host, 0, 0, 400, 300);
    view->Color(c.ViewColour);
    TWinLabel* label = Label(view);
    label->Font()->Color(kGreen);
    label->Color(c.LabelColour);
    const TColourAnswer answer = AskColours(label);
    EXPECT_EQ(answer.Pixel, c.Pixel);
    EXPECT_EQ(answer.Text, RGB(0, 255, 0));
    // Text drawn in opaque mode would fill a box behind the letters and cover the background just
    // painted.
    EXPECT_EQ(answer.BkMode, TRANSPARENT);
    if (c.OwnBrush)
      EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(answer.Brush)), static_cast<DWORD>(OBJ_BRUSH));
    else
      EXPECT_EQ(answer.Brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  }
  // On the screen: the label's own colour behind its text (in a view above
  // the ones before).
  TWinLabel* label = Label(Make<TWinView>(Host, 0, 0, 400, 300));
  label->Color(kRed);
  label->Caption("Hello");
  PumpMessages(300);
  // The label is 120 pixels wide, so this point lies at its top right corner, away from the short
  // caption; it shows background and no letter.
  EXPECT_EQ(Testing::TCapture(WindowOf(label)).Rgb(118, 2), 0xFF0000u);
}

// Counts the font handles that a change left behind on the window, or that
// are still alive after being replaced.
class TFontWatch {
public:
  explicit TFontWatch(HWND AHandle) : FHandle(AHandle), FFont(Current()) {}
  // Call it once after each change that has to replace the font. It counts a failure if the window
  // still has the old handle or if the old handle still names a live object (GetObjectType gives 0
  // for a deleted one), then takes the current font as the next one to watch.
  void Check() {
    const HFONT font = Current();
    if (font == FFont || GetObjectType(FFont) != 0) ++Failures;
    FFont = font;
  }
  int Failures = 0;

private:
  HFONT Current() const { return reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0)); }
  HWND FHandle;
  HFONT FFont;
};

// Runs many replacements and looks for leaks in two ways: handle by handle after each change, and
// by the total number of live fonts, which would also reveal a font that never reached a window.
TEST_F(WinControls, ReplacedFontsAndBrushesAreDeleted) {
  const int fontsBefore = LiveFontHandleCount();
  TWinLabel* label = Label(View);
  TRecordingButton* button = Button(View);
  EXPECT_EQ(LiveFontHandleCount(), fontsBefore + 2);
  TFontWatch labelFonts(WindowOf(label));
  TFontWatch buttonFonts(WindowOf(button));
  int brushFailures = 0;
  HGDIOBJ brush = nullptr;
  for (int i = 0; i < 1000; ++i) {
    // Never the size of a new font, so every change is one.
    const KovaPoints size = 20 + i % 7;
    // Odd rounds resize the font the control already holds; even rounds give it another font
    // object. The sizes run from 20 to 26 and start over, so neighbouring rounds never ask for the
    // same size on the label, and the button alternates between such a size and a new font's
    // default.
    if (i % 2) {
      label->Font()->Size(size);
      button->Font()->Size(size);
    } else {
      auto* font = New<TWinFont>();
      font->Size(size);
      label->SetFont(font);
      button->SetFont(New<TWinFont>());
    }
    labelFonts.Check();
    buttonFonts.Check();
    // The colour alternates, so the brush of the previous round can never be right for this one.
    label->Color(i % 2 ? kRed : kBlue);
    button->Color(i % 2 ? kRed : kBlue);
    const auto answer = reinterpret_cast<HGDIOBJ>(AskColours(label).Brush);
    // Fails when the brush was not replaced or when the replaced one is still alive. In the first
    // round there is no earlier brush to look at.
    if (answer == brush || (brush && GetObjectType(brush) != 0)) ++brushFailures;
    brush = answer;
  }
  EXPECT_EQ(labelFonts.Failures, 0);
  EXPECT_EQ(buttonFonts.Failures, 0);
  EXPECT_EQ(brushFailures, 0);
  EXPECT_EQ(LiveFontHandleCount(), fontsBefore + 2);

  // A window that goes with its parent's takes its font along.
  auto* parent = Make<TWinView>(Host, 0, 0, 100, 100);
  TRecordingButton* inner = Button(parent);
  EXPECT_EQ(LiveFontHandleCount(), fontsBefore + 3);
  // Removes only the outer view from its parent; the inner button's window goes as a child of the
  // view's window, without its own SetParent being called.
  parent->SetParent(nullptr);
  EXPECT_FALSE(inner->IsHandleAllocated());
  label->SetParent(nullptr);
  button->SetParent(nullptr);
  // With the three windows gone, the count has to be exactly where it started.
  EXPECT_EQ(LiveFontHandleCount(), fontsBefore);
  // Its subclassing went with it: a new window for it is subclassed anew.
  inner->SetParent(View);
  EXPECT_TRUE(inner->IsHandleAllocated());
}

// Compares controls that lived through the zoom change with ones made after it, so the test needs
// no fixed font heights.
TEST_F(WinControls, ControlsMadeBeforeAZoomChangeShowTheirTextAtTheNewZoom) {
  // The runtime tells its stages of a zoom change; the host window lies in one.
  Host->SetParent(New<Testing::TTestStage>(runtime.Runtime()));
  const std::vector<std::pair<const char*, std::function<TKovaControl*(TKovaControl*)>>> kinds = {
      {"label", [&](TKovaControl* AParent) { return Label(AParent); }},
      {"button", [&](TKovaControl* AParent) { return Button(AParent); }},
      {"icon", [&](TKovaControl* AParent) {
         auto* icon = Make<TWinIcon>(AParent, 150, 10, 40, 40);
         icon->IconName("flame");
         icon->IconSize(24);
         return icon;
       }},
  };
  std::vector<std::pair<TKovaControl*, int>> before;
  for (const auto& [kind, make] : kinds) {
    TKovaControl* control = make(View);
    // Read at zoom 1, before the change, as the value that must not survive it.
    before.emplace_back(control, WindowFontHeight(control));
  }
  TZoomHelper::SetZoomFactor(1.5);
  // What controls made at this zoom show, in a window of their own: a new
  // child would realign the view, which refreshes an icon on its own.
  auto* other = New<Testing::TTestNativeControl>(runtime.Runtime(), 0, 0, 400, 300);
  other->CreateTopLevel(false);
  for (size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].first);
    const int zoomed = WindowFontHeight(kinds[i].second(other));
    // Guards the next check: if zoom had no effect on fonts, old and new controls would agree
    // without any update having happened.
    EXPECT_NE(zoomed, before[i].second);
    EXPECT_EQ(WindowFontHeight(before[i].first), zoomed);
  }
}

}  // namespace
}  // namespace Kova
