/*
 * Drives the static window helper against real Win32 windows and compares what the system reports
 * with the state of the controls. The window tests build controls under a runtime, set a parent
 * that already has a window, create the child window and then move, hide, notify or destroy it.
 * The stage tests call the key offering directly and follow the key value, which is passed by
 * reference. The remaining keyboard tests send messages through subclassed procedures that log
 * into global vectors, so those vectors must be cleared before each measurement.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"
#include "Kova.View.Win.ControlHelper.h"
#include "RaisedMessage.h"
#include "TestTheater.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTestNativeControl;

// The runtime in root owns each control made here, so the tests hold plain pointers and delete
// nothing themselves. A control has no window until CreateTopLevel or CreateChild is called on it.
class NativeWindows : public testing::Test {
protected:
  // A control in the owner tree, placed at 10, 10 with a size of 80 x 30 points.
  TTestNativeControl* Control() { return New<TTestNativeControl>(root.get(), 10, 10, 80, 30); }
  // The returned control already has its window, so it can serve as a parent at once. Pass false
  // where a test depends on the container being hidden.
  TTestNativeControl* TopLevel(bool AVisible) {
    TTestNativeControl* control = Control();
    control->CreateTopLevel(AVisible);
    return control;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

TEST_F(NativeWindows, CreationNeedsAParentWindow) {
  TTestNativeControl* windowless = Control();
  // Having no parent control at all is answered with a null handle, not with an exception.
  EXPECT_EQ(TWinControlHelper::CreateWindowEx("BUTTON", "", WS_CHILD, windowless->CoordinatesHelper(), nullptr, nullptr),
            nullptr);
  // A parent without a window gives a child window no parent, which fails.
  EXPECT_EQ(RaisedMessage([&] {
              TWinControlHelper::CreateWindowEx("BUTTON", "", WS_CHILD, windowless->CoordinatesHelper(), windowless,
                                                nullptr);
            }),
            "WinControlHelper: CreateWindowEx failed for BUTTON");
}

// The child gets its parent before its window, because CreateChild takes the native parent from
// the control tree.
TEST_F(NativeWindows, ChildWindowsArePlacedInTheParentInPixels) {
  TTestNativeControl* parent = TopLevel(true);
  TTestNativeControl* child = Control();
  // The bounds keep the width of 0. Only the created window is widened, which is why the width is
  // compared with 1 below and not with the bounds.
  child->Width(0);  // made at least 1 pixel wide
  child->SetParent(parent);
  HWND handle = child->CreateChild("BUTTON", WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(GetParent(handle), parent->GetNativeHandle());
  EXPECT_EQ(TWinControlHelper::FindNativeParentHandle(child), parent->GetNativeHandle());
  EXPECT_EQ(TWinControlHelper::ControlFromHandle(handle), child);
  RECT rect{};
  GetWindowRect(handle, &rect);
  // GetWindowRect answers in screen coordinates, while the bounds are relative to the parent. A
  // RECT is two POINTs, so a count of 2 converts both corners in one call.
  MapWindowPoints(HWND_DESKTOP, parent->GetNativeHandle(), reinterpret_cast<POINT*>(&rect), 2);
  const TCoordinatesHelper& bounds = child->CoordinatesHelper();
  EXPECT_EQ(rect.left, bounds.GetLeadingInPixels());
  EXPECT_EQ(rect.top, bounds.GetTopInPixels());
  EXPECT_EQ(rect.right - rect.left, 1);
  EXPECT_EQ(rect.bottom - rect.top, bounds.GetHeightInPixels());
  // Positioning does not clamp.
  TWinControlHelper::Position(handle, bounds);
  // The rectangle is in screen coordinates again and is not mapped this time, which does no harm
  // because only the difference of its edges is used.
  GetWindowRect(handle, &rect);
  EXPECT_EQ(rect.right - rect.left, 0);
}

TEST_F(NativeWindows, NilArgumentsOfAttachAndDetachRaise) {
  TTestNativeControl* control = TopLevel(false);
  // The parent comes first and the child second, and each has a message of its own, so swapped
  // checks would show up here.
  EXPECT_EQ(RaisedMessage([&] { TWinControlHelper::AttachChild(nullptr, control); }),
            "TWinControlHelper.AttachChild: Exception - Parent cannot be nil");
  EXPECT_EQ(RaisedMessage([&] { TWinControlHelper::AttachChild(control, nullptr); }),
            "TWinControlHelper.AttachChild: Exception - Child cannot be nil");
  EXPECT_EQ(RaisedMessage([&] { TWinControlHelper::DetachChild(nullptr); }),
            "TWinControlHelper.DetachChild: Exception - Child cannot be nil");
}

TEST_F(NativeWindows, ReparentingMovesTheChildWindow) {
  TTestNativeControl* first = TopLevel(false);
  TTestNativeControl* second = TopLevel(false);
  TTestNativeControl* child = Control();
  child->SetParent(first);
  HWND handle = child->CreateChild("BUTTON", WS_CHILD | WS_VISIBLE);
  ASSERT_EQ(GetParent(handle), first->GetNativeHandle());

  // The same handle is checked after each move, so the window has to be carried over to the new
  // parent and not destroyed and made again.
  child->SetParent(second);
  EXPECT_EQ(GetParent(handle), second->GetNativeHandle());
  // Parentless: a child window of the desktop.
  child->SetParent(nullptr);
  // GA_PARENT gives the real parent and never an owner window, which GetParent may return instead.
  EXPECT_EQ(GetAncestor(handle, GA_PARENT), GetDesktopWindow());
  EXPECT_FALSE(IsChild(second->GetNativeHandle(), handle));
}

// Here the child has a parent control but no window yet, so detaching and reparenting have no
// handle to work on and must still succeed.
TEST_F(NativeWindows, AWindowlessChildMovesAndMakesItsWindowInTheNewParent) {
  TTestNativeControl* first = TopLevel(false);
  TTestNativeControl* second = TopLevel(false);
  TTestNativeControl* child = Control();
  child->SetParent(first);
  EXPECT_NO_THROW(TWinControlHelper::DetachChild(child));
  EXPECT_NO_THROW(child->SetParent(second));
  EXPECT_EQ(child->Parent(), second);
  // The window is made only now, so it has to land in the parent of this moment, second, and not
  // in the one set first.
  EXPECT_EQ(GetParent(child->CreateChild("BUTTON", WS_CHILD)), second->GetNativeHandle());
}

TEST_F(NativeWindows, UpdateBracketsKeepAWindowsOwnVisibility) {
  TTestNativeControl* hidden = TopLevel(false);
  HWND parent = hidden->GetNativeHandle();
  TTestNativeControl* child = Control();
  child->SetParent(hidden);
  HWND handle = child->CreateChild("BUTTON", WS_CHILD | WS_VISIBLE);
  // IsWindowVisible also needs every ancestor to be visible. The child therefore counts as
  // invisible inside the hidden parent although its own WS_VISIBLE style is set, which the style
  // check below confirms.
  EXPECT_FALSE(IsWindowVisible(parent));
  EXPECT_FALSE(IsWindowVisible(handle));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);

  // There is no open bracket here. Turning redraw on with WM_SETREDRAW makes a hidden window
  // visible in Windows, so neither a stray EndUpdate nor a complete bracket may show this one.
  TWinControlHelper::EndUpdate(parent);
  EXPECT_FALSE(IsWindowVisible(parent));
  TWinControlHelper::BeginUpdate(parent);
  TWinControlHelper::EndUpdate(parent);
  EXPECT_FALSE(IsWindowVisible(parent));

  // Counted: the EndUpdate of the outermost bracket draws again, and one
  // more EndUpdate changes nothing.
  HWND shown = TopLevel(true)->GetNativeHandle();
  // Two brackets are opened: the first EndUpdate takes the depth from 2 to 1 and drawing stays
  // off, the second takes it to 0 and the window reports visible again.
  TWinControlHelper::BeginUpdate(shown);
  TWinControlHelper::BeginUpdate(shown);
  EXPECT_FALSE(IsWindowVisible(shown));  // the system's sign of suspended drawing
  TWinControlHelper::EndUpdate(shown);
  EXPECT_FALSE(IsWindowVisible(shown));
  TWinControlHelper::EndUpdate(shown);
  EXPECT_TRUE(IsWindowVisible(shown));
  TWinControlHelper::EndUpdate(shown);
  EXPECT_TRUE(IsWindowVisible(shown));
}

TEST_F(NativeWindows, VisibilityAppliedInsideABracketHoldsAfterIt) {
  TTestNativeControl* parent = TopLevel(true);
  // Before is the visibility the window is created with, Applied the one requested while its
  // drawing is suspended.
  struct Case {
    bool Before;
    bool Applied;
  };
  // With before true and applied false, EndUpdate must not bring back the visibility the window
  // had when the bracket opened. With false and true it must show a window that was hidden at that
  // moment. The equal pairs make sure that a request without a change is kept as well.
  for (const Case& c : {Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "before " << c.Before << ", applied " << c.Applied);
    TTestNativeControl* child = Control();
    child->SetParent(parent);
    // The parent is visible, so IsWindowVisible depends on this window's own state alone.
    HWND handle = child->CreateChild("BUTTON", WS_CHILD | (c.Before ? WS_VISIBLE : 0));
    TWinControlHelper::BeginUpdate(handle);
    TWinControlHelper::ApplyVisibility(handle, c.Applied);
    TWinControlHelper::EndUpdate(handle);
    EXPECT_EQ(IsWindowVisible(handle) != FALSE, c.Applied);
    // Outside a bracket it applies at once.
    TWinControlHelper::ApplyVisibility(handle, !c.Applied);
    EXPECT_EQ(IsWindowVisible(handle) != FALSE, !c.Applied);
  }
}

TEST_F(NativeWindows, ParentNotificationsReachTheChildControlReflected) {
  TTestNativeControl* parent = TopLevel(true);
  TTestNativeControl* button = Control();
  button->SetParent(parent);
  HWND handle = button->CreateChild("BUTTON", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);

  // BM_CLICK makes the button send WM_COMMAND to its parent window, with the notification code in
  // the high word of wParam and its own handle in lParam. The parent passes it back to the
  // button's control as CN_COMMAND and records nothing itself.
  SendMessageW(handle, BM_CLICK, 0, 0);
  ASSERT_EQ(button->Received.size(), 1u);
  EXPECT_EQ(button->Received[0].Msg, CN_COMMAND);
  EXPECT_EQ(HIWORD(button->Received[0].WParam), BN_CLICKED);
  EXPECT_EQ(button->Received[0].LParam, reinterpret_cast<LPARAM>(handle));
  EXPECT_TRUE(parent->Received.empty());

  // Msg is what the container window receives, Reflected is what the child control must record for
  // it.
  struct Case {
    UINT Msg;
    UINT Reflected;
  };
  HWND container = parent->GetNativeHandle();
  for (const Case& c : {Case{WM_COMMAND, CN_COMMAND}, Case{WM_HSCROLL, CN_HSCROLL}, Case{WM_VSCROLL, CN_VSCROLL}}) {
    SCOPED_TRACE(c.Msg);
    // The click above and the previous round left entries behind, and the size checks below count
    // from zero.
    button->Received.clear();
    // The control's answer is the container's answer.
    EXPECT_EQ(SendMessageW(container, c.Msg, 7, reinterpret_cast<LPARAM>(handle)), 42);
    ASSERT_EQ(button->Received.size(), 1u);
    EXPECT_EQ(button->Received[0].Msg, c.Reflected);
    EXPECT_EQ(button->Received[0].WParam, 7u);
    // From the menu or the window's own scroll bars: nobody to reflect to.
    EXPECT_EQ(SendMessageW(container, c.Msg, 7, 0), 0);
    // The count is still 1, so the message without a control handle in lParam added nothing.
    EXPECT_EQ(button->Received.size(), 1u);
  }
}

TEST_F(NativeWindows, TextsReadBackWhole) {
  TTestNativeControl* parent = TopLevel(false);
  TTestNativeControl* edit = Control();
  edit->SetParent(parent);
  HWND handle = edit->CreateChild("EDIT", WS_CHILD | ES_AUTOHSCROLL);
  std::string text;
  // Each round adds 5 characters in 6 bytes, which makes 10,000 characters but 12,000 bytes, so
  // mixing up the two lengths would cut the text or pad it. The literal is split because the hex
  // escape would otherwise take the following c and d as further digits.
  for (int i = 0; i < 2000; ++i) text += "ab\xC3\xA9" "cd";  // 10,000 characters, 'é' among them
  TWinControlHelper::SetControlText(handle, text);
  EXPECT_EQ(TWinControlHelper::GetControlText(handle), text);
  // The ampersand that marks the access key must come back as part of the caption.
  TWinControlHelper::SetCaption(handle, "&Save");
  EXPECT_EQ(TWinControlHelper::GetCaption(handle), "&Save");
  EXPECT_EQ(TWinControlHelper::GetControlText(nullptr), "");
}

TEST_F(NativeWindows, ADestroyedWindowLeavesNoHandleBehind) {
  TTestNativeControl* parent = TopLevel(true);
  TTestNativeControl* button = Control();
  TTestNativeControl* inner = Control();
  button->SetParent(parent);
  inner->SetParent(parent);
  button->CreateChild("BUTTON", WS_CHILD | WS_VISIBLE);
  inner->CreateChild(FromWide(Testing::kTestContainerClass), WS_CHILD | WS_VISIBLE);

  // The system destroys child windows together with their parent. The control objects live on
  // under root, so each of the three must have dropped its handle, whether its window is of the
  // system's button class or of the test container class.
  DestroyWindow(parent->GetNativeHandle());
  EXPECT_EQ(parent->GetNativeHandle(), nullptr);
  EXPECT_EQ(button->GetNativeHandle(), nullptr);
  EXPECT_EQ(inner->GetNativeHandle(), nullptr);
}

// A window procedure that raises: the helper's guard keeps it from the system.
LRESULT RaisingBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  // Only WM_APP raises, so the other messages the window receives still get their default
  // handling.
  if (AMsg == WM_APP) throw Exception("raised in a window procedure");
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}
LRESULT CALLBACK RaisingWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  // The system calls this wrapper and the guard calls the body, so an exception ends in the guard
  // and does not unwind through system code.
  return TWinControlHelper::CallGuarded(RaisingBody, AHandle, AMsg, wParam, lParam);
}

TEST_F(NativeWindows, NothingRaisedInAWindowProcedureCrossesIt) {
  std::string handled;
  TApplication& app = TApplication::Instance();
  // The handler captures the local string by reference, and the application object outlives this
  // test. That is why the handler is removed again below.
  app.OnException = [&](TCoreObject*, const std::exception& e) { handled = e.what(); };
  HWND handle = TopLevel(false)->GetNativeHandle();
  Testing::Subclass(handle, RaisingWndProc);
  // The sender still gets an answer: 0 stands in for the result the body never returned.
  EXPECT_EQ(SendMessageW(handle, WM_APP, 0, 0), 0);
  app.OnException = nullptr;
  EXPECT_EQ(handled, "raised in a window procedure");
}

// Keys typed in native controls under a stage.
class StageKeys : public testing::Test {
protected:
  // A stage hears keys only when the control sits under it and its key preview is on, so both are
  // set up for each test.
  StageKeys() {
    control->SetParent(stage);
    stage->KeyPreview(true);
  }

  // Declared first because members are initialised in this order and the two below need it as
  // their owner.
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  Testing::TTestStage* stage = New<Testing::TTestStage>(root.get());
  TKovaControl* control = New<TKovaControl>(root.get());
};

TEST_F(StageKeys, AHandlerThatZeroesTheKeyConsumesIt) {
  uint16_t seen = 0;
  // The key is passed by reference: writing 0 consumes it and makes OfferKeyToStage return true.
  // Here '1' comes back as 0, while '4' comes back unchanged with false.
  stage->OnKeyDown = [&](TCoreObject*, uint16_t& key, TShiftState) {
    seen = key;
    if (key == '1') key = 0;
  };
  stage->OnKeyUp = [&](TCoreObject*, uint16_t& key, TShiftState) { key = 0; };
  uint16_t key = '1';
  EXPECT_TRUE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyDown));
  EXPECT_EQ(key, 0);
  EXPECT_EQ(seen, '1');
  key = '4';
  EXPECT_FALSE(TWinControlHelper::OfferKeyToStage(control, key, {ssShift}, kmtKeyDown));
  EXPECT_EQ(key, '4');
  EXPECT_TRUE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyUp));

  // Without key preview the stage hears nothing.
  stage->KeyPreview(false);
  // Reset so that a value still 0 afterwards proves the handler was not called.
  seen = 0;
  key = '1';
  EXPECT_FALSE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyDown));
  EXPECT_EQ(key, '1');
  EXPECT_EQ(seen, 0);

  // Nor without a stage above the control.
  stage->KeyPreview(true);
  // The key preview is on again, so only the missing parent can keep the key from the stage.
  control->SetParent(nullptr);
  EXPECT_FALSE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyDown));
  EXPECT_FALSE(TWinControlHelper::OfferKeyToStage(nullptr, key, {}, kmtKeyDown));
  EXPECT_EQ(seen, 0);
}

TEST_F(StageKeys, AKeyPressCanBeReplacedOrConsumed) {
  uint16_t key = 'a';
  EXPECT_FALSE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyPress));  // no handler
  // The first press turns 'a' into 'b', which is a replacement and returns false. The second press
  // offers that 'b', which becomes 0 and returns true.
  stage->OnKeyPress = [](TCoreObject*, char16_t& c) { c = c == u'a' ? u'b' : 0; };
  EXPECT_FALSE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyPress));
  EXPECT_EQ(key, 'b');
  EXPECT_TRUE(TWinControlHelper::OfferKeyToStage(control, key, {}, kmtKeyPress));
  EXPECT_EQ(key, 0);
}

// Holds the given keys down in this thread's keyboard state while it lives.
class TKeysDown {
public:
  explicit TKeysDown(const std::vector<int>& AKeys) {
    GetKeyboardState(FSaved);
    // Starting from zeros releases the other keys, so a key really held during the run cannot
    // change a result.
    BYTE state[256] = {};
    // The high bit of an entry marks the key as down. The key codes index the array directly and
    // must lie between 0 and 255.
    for (int key : AKeys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  // Puts back the state saved by the constructor, so a leaving scope releases the keys even when a
  // test returns early.
  ~TKeysDown() { SetKeyboardState(FSaved); }

private:
  BYTE FSaved[256] = {};
};

TEST(ShiftState, ReadsShiftAltAndCtrlOnly) {
  struct Case {
    std::vector<int> Keys;
    TShiftState Expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{VK_SHIFT}, {ssShift}},
      {{VK_MENU}, {ssAlt}},
      {{VK_CONTROL}, {ssCtrl}},
      {{VK_SHIFT, VK_MENU, VK_CONTROL}, {ssShift, ssAlt, ssCtrl}},
      {{VK_LWIN, VK_LBUTTON}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Lives for one round only, so the keys of one case are released before the next case presses
    // its own.
    const TKeysDown held(c.Keys);
    EXPECT_EQ(TWinControlHelper::GetCurrentShiftState().ToBits(), c.Expected.ToBits());
  }
}

// The top window records the key messages that reach it and answers 0 to
// WM_SYSCHAR; the edit passes its messages through the helper's keyboard
// handling. Both run guarded, as every window procedure must.
std::vector<TWinMessage> gTopMessages;
LRESULT RecordingBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  if (AMsg == WM_SYSCHAR || AMsg == WM_SYSKEYDOWN || AMsg == WM_KEYDOWN || AMsg == WM_CHAR)
    gTopMessages.push_back({AMsg, wParam, lParam, 0});
  // DefWindowProc would look for a menu with this access key. Answering 0 here ends the message
  // and gives the sender a known result.
  if (AMsg == WM_SYSCHAR) return 0;
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}
LRESULT CALLBACK RecordingWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  return TWinControlHelper::CallGuarded(RecordingBody, AHandle, AMsg, wParam, lParam);
}
LRESULT KeyboardEditBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  // The last argument is the procedure the window had before it was subclassed, for messages that
  // the helper leaves to the control.
  return TWinControlHelper::HandleCommonKeyboardMessages(AHandle, AMsg, wParam, lParam,
                                                         Testing::OriginalProcedure(AHandle));
}
LRESULT CALLBACK KeyboardEditProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  return TWinControlHelper::CallGuarded(KeyboardEditBody, AHandle, AMsg, wParam, lParam);
}

class CommonKeyboardMessages : public testing::Test {
protected:
  CommonKeyboardMessages() {
    Testing::RegisterTestClass(L"KovaTestRecorder", RecordingWndProc);
    top = CreateWindowExW(0, L"KovaTestRecorder", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
    // A multi-line edit asks for all keys in its WM_GETDLGCODE answer, which gives the helper
    // something to remove.
    edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE, 0, 0, 100, 50, top, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    // Read before Subclass puts KeyboardEditProc in front, so a test can ask the edit itself
    // without the helper in between.
    editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
    Testing::Subclass(edit, KeyboardEditProc);
    gTopMessages.clear();
  }
  // Destroying the top window takes its child windows along, including those a test adds.
  ~CommonKeyboardMessages() override { DestroyWindow(top); }

  HWND top = nullptr;
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;
};

TEST_F(CommonKeyboardMessages, AltKeysGoToTheTopWindowAndAllKeysAreNotKept) {
  // Calls the edit's own procedure to prove that it does ask for all keys. Without this the next
  // check could pass with nothing removed.
  ASSERT_NE(CallWindowProcW(editProc, edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  // Bit 29 of lParam says that Alt is held, and the low word is a repeat count of 1.
  EXPECT_EQ(SendMessageW(edit, WM_SYSCHAR, 'f', 0x20000001), 0);
  ASSERT_EQ(gTopMessages.size(), 1u);
  EXPECT_EQ(gTopMessages[0].Msg, static_cast<UINT>(WM_SYSCHAR));
  EXPECT_EQ(gTopMessages[0].WParam, static_cast<WPARAM>('f'));
  // Other keys stay with the edit.
  SendMessageW(edit, WM_CHAR, 'x', 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 1);
  EXPECT_EQ(gTopMessages.size(), 1u);
}

TEST_F(CommonKeyboardMessages, CtrlTabAndAltCharactersNeverReachTheEdit) {
  struct Case {
    const char* Name;
    std::vector<int> Held;
    UINT Msg;
    WPARAM Key;
    bool ToTop;       // the top window gets the message
    bool EditTyped;   // the edit's text grows
  };
  // Ctrl+Tab goes to the top window as a key down, and the character that follows it is dropped.
  // Alt+x as a plain WM_CHAR reaches neither window. A Tab key down stays with the edit but
  // inserts nothing, because text only comes from the character message.
  const Case cases[] = {
      {"Ctrl+Tab down", {VK_CONTROL}, WM_KEYDOWN, VK_TAB, true, false},
      {"Tab down", {}, WM_KEYDOWN, VK_TAB, false, false},
      {"Alt+x character", {VK_MENU}, WM_CHAR, 'x', false, false},
      {"Ctrl+Tab character", {VK_CONTROL}, WM_CHAR, '\t', false, false},
      {"Tab character", {}, WM_CHAR, '\t', false, true},
      {"Alt+f system key down", {VK_MENU}, WM_SYSKEYDOWN, 'F', true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Emptied for each case, so a length above 0 means that this very message typed something.
    SetWindowTextW(edit, L"");
    gTopMessages.clear();
    LRESULT answer;
    {
      // The keys are held just for the send and are released before the checks run.
      const TKeysDown held(c.Held);
      answer = SendMessageW(edit, c.Msg, c.Key, 0x00000001);
    }
    if (c.ToTop) {
      EXPECT_EQ(answer, 0);  // the helper's own answer, not the edit's
    }
    const bool toTop = !gTopMessages.empty() && gTopMessages[0].Msg == c.Msg && gTopMessages[0].WParam == c.Key;
    EXPECT_EQ(toTop, c.ToTop);
    EXPECT_EQ(GetWindowTextLengthW(edit) > 0, c.EditTyped);
  }
}

// A child window whose own procedure records the system keys that reach it,
// behind the helper's keyboard handling, under the recording top window.
std::vector<TWinMessage> gChildMessages;
// Records first and then falls back to the default handling. It sees only what the helper hands on
// to the control.
LRESULT CALLBACK ChildRecordingProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  if (AMsg == WM_SYSKEYDOWN || AMsg == WM_SYSCHAR) gChildMessages.push_back({AMsg, wParam, lParam, 0});
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

TEST_F(CommonKeyboardMessages, OnlyAltF4AndAltLettersLeaveTheControlForTheTopWindow) {
  Testing::RegisterTestClass(L"KovaTestChildRecorder", ChildRecordingProc);
  HWND child = CreateWindowExW(0, L"KovaTestChildRecorder", L"", WS_CHILD, 0, 0, 50, 20, top, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // Puts the helper's keyboard handling in front of the recording procedure, so each system key
  // has two possible destinations.
  Testing::Subclass(child, KeyboardEditProc);
  struct Case {
    const char* Name;
    WPARAM Key;
    bool ToTop;  // else the control's own procedure gets it
  };
  // Among the function keys F4 leaves and F5 stays. Letters leave, while a digit and the space bar
  // stay with the control.
  const Case cases[] = {
      {"Alt+F4", VK_F4, true}, {"Alt+F", 'F', true}, {"Alt+Z", 'Z', true},
      {"Alt+1", '1', false},   {"Alt+F5", VK_F5, false}, {"Alt+Space", VK_SPACE, false},
  };
  const TKeysDown alt({VK_MENU});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    gTopMessages.clear();
    gChildMessages.clear();
    SendMessageW(child, WM_SYSKEYDOWN, c.Key, 0x20000001);
    // Exactly one matching message counts as reached. Together the two checks below require that a
    // key arrives at one window and not at the other.
    const auto reached = [&](const std::vector<TWinMessage>& AMessages) {
      return AMessages.size() == 1 && AMessages[0].Msg == WM_SYSKEYDOWN && AMessages[0].WParam == c.Key;
    };
    EXPECT_EQ(reached(gTopMessages), c.ToTop);
    EXPECT_EQ(reached(gChildMessages), !c.ToTop);
  }
}

}  // namespace
}  // namespace Kova
