#pragma once
// TWinPageControl: the page control's Windows back end, a native tab control
// ("SysTabControl32", no tab-control style bits) with one tab per page in
// page order and the active page's tab selected. Built on TWinNativeControl,
// which holds the window's life (made with a parent whose chain leads to a
// window, gone without a parent, hidden with the control).
//  - Pages added before the window exists get their tabs and windows when it
//    is made, in page order.
//  - The tab control tells its parent window of a tab the user selected; the
//    page control puts a procedure in front of that window's, once per parent
//    window however many tab controls live or come and go in it, so no
//    message goes round in a loop. It stays until the parent window goes.
//  - Ctrl+Tab on the focused tab control goes to the top window, which
//    switches pages.
//  - The pages fill the display area: a new size of it (at least 1 x 1 pixel)
//    sizes every page to it, in points. What a page's SetBounds raises when
//    its tab is added is logged and passes on.
//  - DoShowPage shows a page over its siblings, DoHidePage hides it.
// TWinPage: one page's window of the class "KovaPage", a direct child of the
// tab control over its display area, shown only while the page is active.
//  - A page belongs to a TWinPageControl only; another parent raises and
//    changes nothing. Moved to another page control, its window moves to
//    that tab control, or goes while that one has no window.
//  - Colour 0 leaves the system's button face; another colour fills the page.
//  - The system making no page window raises nothing: it is logged, and the
//    page stays without one.
//  - A control that has a window and joins a hidden page is hidden, window
//    and control; it shows again when the page next shows.
// Built on TWinNativeContainer, which holds the window's life, its
// children's windows and their notifications.
// Main thread only; Win32 only.
#include <vector>

#include "Kova.View.PageControl.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinPageControl : public TWinNativeControl<TKovaPageControl>, public IKovaParentable {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetParent(TKovaControl* Value) override;
  void UpdateBounds() override;
  // Makes the pages' windows and tabs as well.
  void CreateWnd() override;

  // The tab control's client area less the tabs, in pixels; empty without a window.
  RECT GetDisplayRect() const;
  // A tab the user selected; nothing outside 0 .. count - 1.
  void HandleTabChange(int AIndex);

protected:
  // "SysTabControl32"; "TWinPageControl.CreateWnd: Exception - Failed to
  // create tab control" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  bool HandleWindowMessage(TWinMessage& Message) override;

  TKovaPage* CreatePage() override;
  void DoAddPage(TKovaPage* APage) override;
  void DoRemovePage(TKovaPage* APage) override;
  void DoSetActivePage(int AIndex) override;
  // Visible, placed over the display area and on top of the other pages.
  void DoShowPage(TKovaPage* APage) override;
  void DoHidePage(TKovaPage* APage) override;
  void DoUpdatePageCaption(TKovaPage* APage) override;

private:
  // The procedure in front of the window the tab control is a child of.
  void HookParentWindow();
  // The page's size in points from the display area in pixels, when that is
  // at least 1 x 1.
  static void FitPage(TKovaPage* APage, const RECT& ADisplay);
  static LRESULT CALLBACK ParentWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT ParentBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
};

class TWinPage : public TWinNativeContainer<TKovaPage> {
public:
  using TWinNativeContainer::TWinNativeContainer;

  void SetVisible(bool Value) override;
  // Raises "TWinPage.SetParent: Exception - TWinPage can only be parented to
  // TWinPageControl" for any other parent but nil.
  void SetParent(TKovaControl* Value) override;
  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  void DoBackgroundColorChanged() override;
  // The window covers the page control's display area, whatever the page's bounds.
  void UpdateBounds() override;
  void CreateWnd() override;

protected:
  // "KovaPage"; nothing raised when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  // The background brush and the display area.
  void SyncPropertiesToNative() override;
  void BeforeDestroyWnd() override;
  bool HandleWindowMessage(TWinMessage& Message) override;
  // The page's colour, or the button face without one.
  HBRUSH ChildTextFill() const override;

private:
  // The page's window in the tab control's; AFailureLog is logged when the
  // system makes none.
  void MakeWindow(const char* AFailureLog);

  TWinBackground FBackgroundBrush;
  // Children hidden because they joined the page while it was hidden; only
  // compared with the page's children, never followed.
  std::vector<const TKovaControl*> FHiddenWithPage;
};

}  // namespace Kova
