#pragma once
// TWinTextControl: what the Windows back ends of the text controls (memo,
// edit) share over TWinNativeControl, for a neutral class derived from
// TKovaTextControl: one native "EDIT" window.
//  - The window outlives DestroyWnd and the loss of the parent; only the end
//    of the control destroys it.
//  - Focus and selection act on the window; without one they do nothing and
//    read 0. Positions count UTF-16 units.
//  - ReadOnly reaches the window at once.
//  - A change of the text the window reports (EN_CHANGE, reflected by the
//    parent; a control may take further codes as one) raises OnChange, unless
//    the control is setting the text itself or making its window.
//  - Keys go to the stage's key handlers first; a key they consume never
//    reaches the window.
// Main thread only; Win32 only.
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

template <class TControl>
class TWinTextControl : public TWinNativeControl<TControl> {
public:
  using TWinNativeControl<TControl>::TWinNativeControl;

  void SetReadOnly(bool Value) override;
  void SetFocus() override;
  void SelectAll() override;
  void ClearSelection() override;
  int GetSelStart() const override;
  int GetSelLength() const override;
  void SetSelection(int AStart, int ALength) override;

  // CN_COMMAND.
  void Dispatch(TWinMessage& Message) override;

protected:
  bool WindowOutlivesDestroyWnd() const override;
  void SyncPropertiesToNative() override;
  // Whether a reflected notification code tells of a changed text; EN_CHANGE here.
  virtual bool IsTextChangeCode(WORD ACode) const;
  // WM_KEYDOWN and WM_KEYUP, offered to the stage.
  bool HandleWindowMessage(TWinMessage& Message) override;
  // The window's text set without a change event; nothing without a window.
  void SetWindowText(const std::string& AText);

private:
  // The selection's start and end; 0, 0 without a window.
  void GetSelection(DWORD& AStart, DWORD& AEnd) const;
};

template <class TControl>
void TWinTextControl<TControl>::SetReadOnly(bool Value) {
  KOVA_TRACK();
  if (Value == this->ReadOnly()) return;
  TControl::SetReadOnly(Value);
  if (this->FHandle) SendMessageW(this->FHandle, EM_SETREADONLY, Value, 0);
}

template <class TControl>
void TWinTextControl<TControl>::SetFocus() {
  KOVA_TRACK();
  if (this->FHandle) ::SetFocus(this->FHandle);
}

template <class TControl>
void TWinTextControl<TControl>::SelectAll() {
  KOVA_TRACK();
  if (this->FHandle) SendMessageW(this->FHandle, EM_SETSEL, 0, -1);
}

template <class TControl>
void TWinTextControl<TControl>::ClearSelection() {
  KOVA_TRACK();
  if (this->FHandle) SendMessageW(this->FHandle, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

template <class TControl>
int TWinTextControl<TControl>::GetSelStart() const {
  KOVA_TRACK();
  DWORD start = 0, end = 0;
  GetSelection(start, end);
  return static_cast<int>(start);
}

template <class TControl>
int TWinTextControl<TControl>::GetSelLength() const {
  KOVA_TRACK();
  DWORD start = 0, end = 0;
  GetSelection(start, end);
  return static_cast<int>(end - start);
}

template <class TControl>
void TWinTextControl<TControl>::SetSelection(int AStart, int ALength) {
  KOVA_TRACK();
  if (this->FHandle) SendMessageW(this->FHandle, EM_SETSEL, static_cast<WPARAM>(AStart), AStart + ALength);
}

template <class TControl>
void TWinTextControl<TControl>::Dispatch(TWinMessage& Message) {
  KOVA_TRACK();
  if (Message.Msg == CN_COMMAND && IsTextChangeCode(HIWORD(Message.WParam)) && !this->FCreating)
    this->CheckForTextChange();
}

template <class TControl>
bool TWinTextControl<TControl>::IsTextChangeCode(WORD ACode) const {
  KOVA_TRACK();
  return ACode == EN_CHANGE;
}

template <class TControl>
bool TWinTextControl<TControl>::WindowOutlivesDestroyWnd() const {
  KOVA_TRACK();
  return true;
}

template <class TControl>
void TWinTextControl<TControl>::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl<TControl>::SyncPropertiesToNative();
  SendMessageW(this->FHandle, EM_SETREADONLY, this->ReadOnly(), 0);
}

template <class TControl>
bool TWinTextControl<TControl>::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_KEYDOWN:
      return !this->FCreating && this->OfferKey(Message.WParam, kmtKeyDown);
    case WM_KEYUP:
      return !this->FCreating && this->OfferKey(Message.WParam, kmtKeyUp);
  }
  return false;
}

template <class TControl>
void TWinTextControl<TControl>::SetWindowText(const std::string& AText) {
  KOVA_TRACK("TWinTextControl.SetWindowText");
  if (!this->FHandle) return;
  const typename TControl::TTextUpdate updating(this);
  TWinControlHelper::SetControlText(this->FHandle, AText);
}

template <class TControl>
void TWinTextControl<TControl>::GetSelection(DWORD& AStart, DWORD& AEnd) const {
  KOVA_TRACK();
  if (this->FHandle)
    SendMessageW(this->FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&AStart), reinterpret_cast<LPARAM>(&AEnd));
}

}  // namespace Kova
