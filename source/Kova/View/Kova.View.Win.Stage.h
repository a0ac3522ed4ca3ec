#pragma once
// TWinStage: the stage on Windows, a child window of the class
// "KovaStageChild" (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN) in its theater's
// window. The theater keeps it over the whole client area; the stage is the
// native parent of its content view and, through it, of every control.
//  - The window is made by AttachToTheater, not lazily; the stage goes into
//    its user data only after creation, so the sizes sent meanwhile are not
//    the stage's. Each later size other than a minimize becomes DoSizeChanged.
//  - A click on the stage's own window does not activate the theater.
//  - While the theater's frame is dragged (SetInSizeMove) the stage skips its
//    own painting.
//  - Keys do not come here: the theater window or the child controls hand
//    them to the stage's handlers.
// Main thread only; Win32 only.
#include "Kova.View.Stage.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {

class TWinStage : public TKovaStage, public IKovaParentable, public TWinNativeWindow {
public:
  explicit TWinStage(TKovaObject* AOwner);

  // Raises when the theater has no window or the window cannot be made.
  void AttachToTheater() override;
  // The window comes from AttachToTheater only.
  void CreateNativeControl() override;
  void SetInSizeMove(bool AValue);
  KovaPoints GetClientWidth() const override;
  KovaPoints GetClientHeight() const override;
  void SetVisible(bool Value) override;
  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Paint() override;
  // Screenshots are the theater's.
  bool TakeScreenshot(const std::string& Identifier, const std::string& Description) override;

  static void RegisterChildWindowClass();
  static LRESULT CALLBACK ChildWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

protected:
  void BeforeDestruction() override;

private:
  static LRESULT ChildBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

  bool FIsInSizeMove = false;
};

}  // namespace Kova
