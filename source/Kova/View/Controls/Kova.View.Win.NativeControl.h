#pragma once
// TWinNativeControl: the Windows back end a native control shares with the
// others, over its neutral class (TWinNativeControl<TKovaButton>). The control
// declares its window (class, caption, its own style bits) and answers its
// own messages; the base holds the window's life:
//  - The window is made once the control has a parent whose chain leads to a
//    window, as a child of the nearest native ancestor's, and destroyed when
//    the control loses its parent (DestroyWnd) or is freed; a control whose
//    window outlives DestroyWnd keeps it until it is freed. A control that
//    declares no failure is left without a window, and nothing raised, when
//    the system makes none; a later parent tries again. While it is made (FCreating),
//    it gets the control's font, its own state (SyncPropertiesToNative), its
//    tab order and whether it is enabled; input meanwhile is the control's to
//    ignore.
//  - The window is visible exactly when the control is, as far as the window
//    itself decides (a hidden parent still hides it); setting the visibility
//    the control has already does nothing.
//  - Enabled reaches the window, unless the control keeps its window enabled;
//    TabStop and TabOrder do too, unless the control takes no tab stops, and
//    then its window never is one.
//  - The window shows the control's font (a TWinFont): the one handed over by
//    SetFont and every change of it, a zoom change included. A control that
//    draws with a font of its own makes that one in ApplyFont instead.
//  - Bounds place the window in pixels; an update bracket suspends its drawing.
//  - Every message of the window reaches HandleWindowMessage before the
//    system's control; whatever a handler raises goes to the application's
//    exception handling. Before both, a key-down with Ctrl and without Alt
//    (Tab aside) goes to the application's menu shortcuts; one they take is
//    answered there, so Ctrl+digit works in every control as in the window.
// TWinNativeContainer: the same base for a control whose window holds its
// children's windows (views, screens, stacks, pages, scroll boxes). On top:
//  - Once its window is made, every descendant makes its window, parents
//    before children, each in its native parent's; one without a native
//    parent is passed over, its children are not. A child's window moves in
//    and out with the child; a child without one comes and goes freely.
//  - The window is never a tab stop and stays enabled whatever Enabled says,
//    unless the container disables it on purpose.
//  - Its font is the neutral one: the window shows no text of its own.
//  - The children's notifications (commands, a slider's scrolling) and colour
//    requests go back to their controls (plus 0xBC00) before the container's
//    own messages; a static child its control does not colour shows
//    ChildTextFill behind its text.
// Main thread only; Win32 only.
#include <string>

#include "Kova.View.Control.h"
#include "Kova.View.Win.ControlHelper.h"
#include "Kova.View.Win.Font.h"
#include "Kova.View.Win.TabHelper.h"
#include "zorit.tracking.h"

namespace Kova {

// What a control declares of its window.
struct TWinWindowDeclaration {
  // A class of the system ("BUTTON", "STATIC") or one the program registered.
  const wchar_t* ClassName = nullptr;
  std::string Caption;
  // The control's own style bits; WS_CHILD, WS_VISIBLE and WS_TABSTOP are the base's.
  DWORD Style = 0;
  DWORD ExStyle = 0;
  // Raised when the system makes no window; nil: nothing is raised.
  const char* Failure = "";
};

// The part of the base that needs no neutral class: the window and the one
// window procedure of every native control, in front of the system control's.
// IKovaChildable is shared with a neutral class that is one already (the screen).
class TWinControlWindow : public virtual IKovaChildable, public TWinNativeWindow {
protected:
  // Puts the procedure in front of the window's own.
  void SubclassWindow();
  // A message of the window before the system's control sees it. True: it is
  // answered with Message.Result; false (all, here): the system's control gets it.
  virtual bool HandleWindowMessage(TWinMessage& Message);
  // A keyboard message for the system's control through the shared keyboard
  // rules (TWinControlHelper::HandleCommonKeyboardMessages); its answer.
  LRESULT PassWithCommonKeys(const TWinMessage& Message);
  // Dialog codes, characters and system keys through the shared keyboard
  // rules, answered; false for any other message.
  bool AnswerCommonKeys(TWinMessage& Message);
  // The system's control handles the message now; its answer. For a handler
  // that acts on what the control made of it.
  LRESULT PassToSystem(const TWinMessage& Message);

private:
  static LRESULT CALLBACK ControlWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT ControlBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
};

template <class TControl>
class TWinNativeControl : public TControl, public TWinControlWindow {
public:
  using TControl::TControl;

  bool IsHandleAllocated() const override;
  void SetVisible(bool Value) override;
  void SetParent(TKovaControl* Value) override;
  void SetEnabled(bool Value) override;
  void SetTabOrder(int Value) override;
  void SetTabStop(bool Value) override;
  TKovaFont* CreatePlatformFont() override;
  void SetFont(TKovaFont* Value) override;
  void FontChanged(TCoreObject* Sender) override;
  void UpdateBounds() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  // Raises the declared failure when the system makes no window.
  void CreateWnd() override;
  void DestroyWnd() override;

protected:
  void BeforeDestruction() override;

  virtual TWinWindowDeclaration DeclareWindow() const = 0;
  // The control's own state on the window just made; here its font.
  virtual void SyncPropertiesToNative();
  // The control's font on the window; nothing without one.
  virtual void ApplyFont();
  // False: the window is never a tab stop, nor moved for the tab order.
  virtual bool TakesTabStops() const;
  // False: the window stays enabled whatever Enabled says.
  virtual bool DisablesWindow() const;
  // First in DestroyWnd, window or not: what the control keeps of its window
  // and frees of what it made for it.
  virtual void BeforeDestroyWnd();
  // True: DestroyWnd leaves the window in place; only the end of the control
  // destroys it. False here.
  virtual bool WindowOutlivesDestroyWnd() const;
  void DestroyNativeWindow();
  // Offers a key of the window to the stage's key handlers; true when consumed.
  bool OfferKey(WPARAM wParam, TKeyMessageType AType);
};

template <class TControl>
class TWinNativeContainer : public TWinNativeControl<TControl>, public virtual IKovaParentable {
public:
  using TWinNativeControl<TControl>::TWinNativeControl;

  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  // Makes the descendants' windows as well.
  void CreateWnd() override;
  TKovaFont* CreatePlatformFont() override;

protected:
  void ApplyFont() override;
  bool TakesTabStops() const override;
  bool DisablesWindow() const override;
  // The children's notifications; a container that answers messages of its
  // own asks here first.
  bool HandleWindowMessage(TWinMessage& Message) override;
  // What a static child shows behind its text; 0 (nothing) here.
  virtual HBRUSH ChildTextFill() const;
};

template <class TControl>
bool TWinNativeControl<TControl>::IsHandleAllocated() const {
  KOVA_TRACK();
  return FHandle != nullptr;
}

template <class TControl>
void TWinNativeControl<TControl>::SetVisible(bool Value) {
  KOVA_TRACK();
  if (Value == this->GetVisible()) return;
  TControl::SetVisible(Value);
  // Also under a hidden parent, so the window shows with it later.
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

template <class TControl>
void TWinNativeControl<TControl>::SetParent(TKovaControl* Value) {
  KOVA_TRACK();
  TKovaControl* oldParent = this->Parent();
  TControl::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

template <class TControl>
void TWinNativeControl<TControl>::SetEnabled(bool Value) {
  KOVA_TRACK();
  TControl::SetEnabled(Value);
  if (FHandle && DisablesWindow()) EnableWindow(FHandle, Value);
}

template <class TControl>
void TWinNativeControl<TControl>::SetTabOrder(int Value) {
  KOVA_TRACK();
  if (Value == this->TabOrder()) return;
  TControl::SetTabOrder(Value);
  if (TakesTabStops()) TWinTabHelper::UpdateTabOrder(FHandle, Value, this->Parent());
}

template <class TControl>
void TWinNativeControl<TControl>::SetTabStop(bool Value) {
  KOVA_TRACK();
  if (Value == this->TabStop()) return;
  TControl::SetTabStop(Value);
  if (TakesTabStops()) TWinTabHelper::UpdateTabStop(FHandle, Value);
}

template <class TControl>
TKovaFont* TWinNativeControl<TControl>::CreatePlatformFont() {
  KOVA_TRACK();
  return New<TWinFont>();
}

template <class TControl>
void TWinNativeControl<TControl>::SetFont(TKovaFont* Value) {
  KOVA_TRACK();
  TControl::SetFont(Value);
  ApplyFont();
}

template <class TControl>
void TWinNativeControl<TControl>::FontChanged(TCoreObject* Sender) {
  KOVA_TRACK();
  TControl::FontChanged(Sender);
  // A changed name, size or weight shows at once.
  ApplyFont();
}

template <class TControl>
void TWinNativeControl<TControl>::UpdateBounds() {
  KOVA_TRACK();
  TControl::UpdateBounds();
  TWinControlHelper::Position(FHandle, this->CoordinatesHelper());
}

template <class TControl>
void TWinNativeControl<TControl>::BeginUpdate() {
  KOVA_TRACK();
  TControl::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

template <class TControl>
void TWinNativeControl<TControl>::EndUpdate() {
  KOVA_TRACK();
  TControl::EndUpdate();
  TWinControlHelper::EndUpdate(FHandle);
}

template <class TControl>
void TWinNativeControl<TControl>::CreateWnd() {
  KOVA_TRACK();
  TControl::CreateWnd();
  if (FHandle || !TWinControlHelper::FindNativeParentHandle(this)) return;
  const TWinWindowDeclaration window = DeclareWindow();
  const DWORD tabStyle = TakesTabStops() ? TWinTabHelper::GetTabStyle(this->TabStop()) : 0;
  const TWinCreating creating(this->FCreating);
  FHandle = TWinControlHelper::CreateControlWindow(this, window.ClassName, window.Caption,
                                                   window.Style | WS_CHILD | tabStyle, window.ExStyle, window.Failure);
  if (!FHandle) return;
  SubclassWindow();
  SyncPropertiesToNative();
  if (TakesTabStops()) TWinTabHelper::UpdateTabOrder(FHandle, this->TabOrder(), this->Parent());
  if (!this->Enabled() && DisablesWindow()) EnableWindow(FHandle, FALSE);
}

template <class TControl>
void TWinNativeControl<TControl>::DestroyWnd() {
  KOVA_TRACK();
  BeforeDestroyWnd();
  if (!WindowOutlivesDestroyWnd()) DestroyNativeWindow();
  TControl::DestroyWnd();
}

template <class TControl>
void TWinNativeControl<TControl>::BeforeDestruction() {
  KOVA_TRACK();
  DestroyWnd();
  DestroyNativeWindow();
  TControl::BeforeDestruction();
}

template <class TControl>
void TWinNativeControl<TControl>::DestroyNativeWindow() {
  KOVA_TRACK();
  // The window's last message forgets it and deletes its font.
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
}

template <class TControl>
void TWinNativeControl<TControl>::SyncPropertiesToNative() {
  KOVA_TRACK();
  ApplyFont();
}

template <class TControl>
void TWinNativeControl<TControl>::ApplyFont() {
  KOVA_TRACK();
  // The window keeps one font handle; applying deletes the one before.
  if (auto* font = dynamic_cast<TWinFont*>(this->Font()); font && FHandle) font->ApplyToHandle(FHandle);
}

template <class TControl>
bool TWinNativeControl<TControl>::TakesTabStops() const {
  KOVA_TRACK();
  return true;
}

template <class TControl>
bool TWinNativeControl<TControl>::DisablesWindow() const {
  KOVA_TRACK();
  return true;
}

template <class TControl>
void TWinNativeControl<TControl>::BeforeDestroyWnd() {
  KOVA_TRACK();
}

template <class TControl>
bool TWinNativeControl<TControl>::WindowOutlivesDestroyWnd() const {
  KOVA_TRACK();
  return false;
}

template <class TControl>
bool TWinNativeControl<TControl>::OfferKey(WPARAM wParam, TKeyMessageType AType) {
  KOVA_TRACK();
  uint16_t key = LOWORD(wParam);
  return TWinControlHelper::OfferKeyToStage(this, key, TWinControlHelper::GetCurrentShiftState(), AType);
}

template <class TControl>
void TWinNativeContainer<TControl>::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TWinControlHelper::AttachChildWindow(this, AChild);
  TWinNativeControl<TControl>::DoAddChild(AChild);
}

template <class TControl>
void TWinNativeContainer<TControl>::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TWinControlHelper::DetachChildWindow(AChild);
  TWinNativeControl<TControl>::DoRemoveChild(AChild);
}

template <class TControl>
void TWinNativeContainer<TControl>::CreateWnd() {
  KOVA_TRACK();
  if (this->FHandle) return;
  TWinNativeControl<TControl>::CreateWnd();
  if (this->FHandle) TWinControlHelper::CreateDescendantWindows(this);
}

template <class TControl>
TKovaFont* TWinNativeContainer<TControl>::CreatePlatformFont() {
  KOVA_TRACK();
  return TControl::CreatePlatformFont();
}

template <class TControl>
void TWinNativeContainer<TControl>::ApplyFont() {
  KOVA_TRACK();
}

template <class TControl>
bool TWinNativeContainer<TControl>::TakesTabStops() const {
  KOVA_TRACK();
  return false;
}

template <class TControl>
bool TWinNativeContainer<TControl>::DisablesWindow() const {
  KOVA_TRACK();
  return false;
}

template <class TControl>
bool TWinNativeContainer<TControl>::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  return TWinControlHelper::HandleChildNotification(this->FHandle, Message.Msg, Message.WParam, Message.LParam,
                                                    ChildTextFill(), Message.Result);
}

template <class TControl>
HBRUSH TWinNativeContainer<TControl>::ChildTextFill() const {
  KOVA_TRACK();
  return nullptr;
}

}  // namespace Kova
