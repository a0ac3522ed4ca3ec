/*
 * Stands between Windows and the system controls: ControlWndProc takes a window's messages through
 * the guarded call to ControlBody, which finds the control by its handle, offers key-downs to the
 * menu shortcuts and then asks HandleWindowMessage. What stays unanswered goes to the procedure
 * that SubclassWindow put aside in Subclasses. A handler can also run that procedure itself,
 * through PassToSystem or PassWithCommonKeys.
 */
#include "Kova.View.Win.NativeControl.h"

#include "zorit.tracking.h"

namespace Kova {

namespace {
// The system controls' own procedures, behind the one of the native controls.
TWinSubclasses& Subclasses() {
  static TWinSubclasses subclasses;
  return subclasses;
}
}  // namespace

void TWinControlWindow::SubclassWindow() {
  KOVA_TRACK();
  Subclasses().Subclass(FHandle, ControlWndProc);
}

bool TWinControlWindow::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  (void)Message;
  return false;
}

LRESULT TWinControlWindow::PassWithCommonKeys(const TWinMessage& Message) {
  KOVA_TRACK();
  return TWinControlHelper::HandleCommonKeyboardMessages(FHandle, Message.Msg, Message.WParam, Message.LParam,
                                                         Subclasses().Previous(FHandle));
}

// True means the message has already gone through PassWithCommonKeys, even when the result is 0;
// the handler must then return true as well, or ControlBody hands the message on a second time.
bool TWinControlWindow::AnswerCommonKeys(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_GETDLGCODE:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
      Message.Result = PassWithCommonKeys(Message);
      return true;
  }
  return false;
}

LRESULT TWinControlWindow::PassToSystem(const TWinMessage& Message) {
  KOVA_TRACK();
  return Subclasses().CallPrevious(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

LRESULT CALLBACK TWinControlWindow::ControlWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return TWinControlHelper::CallGuarded(ControlBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinControlWindow::ControlBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  // A handle that leads to no such control gives null here, and the message still reaches the
  // system's procedure below.
  if (auto* window = dynamic_cast<TWinControlWindow*>(TWinControlHelper::ControlFromHandle(AHandle))) {
    // The menu's shortcuts hold wherever the focus is; a key they take goes no further.
    if (AMsg == WM_KEYDOWN &&
        TWinControlHelper::OfferCtrlAccelerator(LOWORD(wParam), TWinControlHelper::GetCurrentShiftState()))
      return 0;
    TWinMessage message{AMsg, wParam, lParam, 0};
    if (window->HandleWindowMessage(message)) return message.Result;
  }
  return Subclasses().CallPrevious(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
