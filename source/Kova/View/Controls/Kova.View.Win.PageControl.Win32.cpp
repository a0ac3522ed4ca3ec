/*
 * Shows pages through a system tab control: a tab item stands for the page with the same index,
 * and the page's window is a child laid over the display area. Changes made by the program go down
 * as TCM messages. A tab the user picks comes back as WM_NOTIFY at the parent window, whose
 * procedure is hooked here, and reaches SetActivePageIndex through HandleTabChange. The tab
 * control's window has to exist before tabs or page windows can; until then those calls do
 * nothing, and CreateWnd catches up on them.
 */
#include "Kova.View.Win.PageControl.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <string>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kPageClass[] = L"KovaPage";

// The parent windows' own procedures, behind the one that hears of tab changes.
void RegisterPageWindowClass() {
  KOVA_TRACK();
  WNDCLASSEXW windowClass{};
  // Every message is the page's first (HandleWindowMessage).
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // What a page without a colour of its own shows.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kPageClass;
  TWinControlHelper::RegisterWindowClass(windowClass);
}

TWinSubclasses& ParentSubclasses() {
  static TWinSubclasses subclasses;
  return subclasses;
}

// A tab item that carries only its text.
struct TTabText {
  explicit TTabText(const std::string& ACaption) : Text(ToWide(ACaption)) {
    Item.mask = TCIF_TEXT;
    Item.pszText = Text.data();
  }
  // Good only while this object lives: Item points into Text, and a copy's Item would still point
  // into the original's Text.
  LPARAM Param() { return reinterpret_cast<LPARAM>(&Item); }

  std::wstring Text;
  TCITEMW Item{};
};
}  // namespace

void TWinPageControl::SetParent(TKovaControl* Value) {
  KOVA_TRACK();
  TWinNativeControl::SetParent(Value);
  // A window moved along with the control now tells another parent window.
  HookParentWindow();
}

void TWinPageControl::UpdateBounds() {
  KOVA_TRACK();
  TWinNativeControl::UpdateBounds();
  const RECT display = GetDisplayRect();
  // Without a window the rectangle is all zeros, and a control too small for its tabs has no room
  // left; the pages then keep the size they had.
  if (display.right - display.left < 1 || display.bottom - display.top < 1) return;
  BeginUpdate();
  for (int i = 0; i < GetPageCount(); ++i) FitPage(GetPage(i), display);
  EndUpdate();
}

void TWinPageControl::CreateWnd() {
  KOVA_TRACK();
  // A second pass would insert the tabs again, since the loop below adds one for every page.
  if (FHandle) return;
  TWinControlHelper::EnsureCommonControlClasses(ICC_TAB_CLASSES);
  TWinNativeControl::CreateWnd();
  if (!FHandle) return;
  HookParentWindow();
  BeginUpdate();
  // Ascending order matters, as a tab is inserted at its page's index: three pages go in at 0, 1
  // and 2. The page's window is made first so that DoAddPage has something to place.
  for (int i = 0; i < GetPageCount(); ++i) {
    GetPage(i)->CreateWnd();
    DoAddPage(GetPage(i));
  }
  DoSetActivePage(ActivePageIndex());
  EndUpdate();
}

RECT TWinPageControl::GetDisplayRect() const {
  KOVA_TRACK();
  RECT display{};
  if (!FHandle) return display;
  GetClientRect(FHandle, &display);
  // FALSE turns the window's rectangle into the area left for the pages. A client area of 400 by
  // 300 may come back as 4, 24, 396, 296, which FitPage reads as 392 by 272. The corner is
  // relative to the tab control, as the page windows, its children, need it.
  SendMessageW(FHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  return display;
}

void TWinPageControl::HandleTabChange(int AIndex) {
  KOVA_TRACK();
  // TCM_GETCURSEL answers -1 when no tab is selected; such an index is dropped here.
  if (AIndex >= 0 && AIndex < GetPageCount()) SetActivePageIndex(AIndex);
}

TWinWindowDeclaration TWinPageControl::DeclareWindow() const {
  KOVA_TRACK();
  return {WC_TABCONTROLW, "", WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
          "TWinPageControl.CreateWnd: Exception - Failed to create tab control"};
}

bool TWinPageControl::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (!TWinControlHelper::PassCtrlTabToTopWindow(FHandle, Message.Msg, Message.WParam, Message.LParam)) return false;
  Message.Result = 0;
  return true;
}

TKovaPage* TWinPageControl::CreatePage() {
  KOVA_TRACK();
  return New<TWinPage>(this);
}

void TWinPageControl::DoAddPage(TKovaPage* APage) {
  KOVA_TRACK();
  // Nothing is lost without a window: CreateWnd adds the tabs of the pages present by then.
  if (!FHandle || !APage) return;
  TTabText tab(APage->GetCaption());
  SendMessageW(FHandle, TCM_INSERTITEMW, static_cast<WPARAM>(APage->PageIndex()), tab.Param());
  try {
    // Comes after the insertion because the tabs themselves take room from the display area. If it
    // fails, the tab is already in place; the exception is logged and goes on to the caller.
    FitPage(APage, GetDisplayRect());
  } catch (const std::exception& e) {
    DevLogger->Log(Format("DoAddPage: Exception setting page bounds: %s", ExceptionMessage(e)), LogGeneral);
    throw;
  }
}

void TWinPageControl::DoRemovePage(TKovaPage* APage) {
  KOVA_TRACK();
  if (!FHandle) return;
  // The tab is found by index alone, so the page must still have its old index when this is
  // called.
  SendMessageW(FHandle, TCM_DELETEITEM, static_cast<WPARAM>(APage->PageIndex()), 0);
  RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinPageControl::DoSetActivePage(int AIndex) {
  KOVA_TRACK();
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so a selection made here does not come back through
  // HandleTabChange.
  if (FHandle) SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(AIndex), 0);
}

void TWinPageControl::DoShowPage(TKovaPage* APage) {
  KOVA_TRACK();
  auto* page = dynamic_cast<TWinPage*>(APage);
  if (!page) return;
  // Showing comes first and brings back the children hidden with the page; then the window is
  // fitted to the present display area and raised above the other pages, which lie over the same
  // area.
  page->SetVisible(true);
  page->UpdateBounds();
  if (const HWND window = page->GetNativeHandle()) SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TWinPageControl::DoHidePage(TKovaPage* APage) {
  KOVA_TRACK();
  if (auto* page = dynamic_cast<TWinPage*>(APage)) page->SetVisible(false);
}

void TWinPageControl::DoUpdatePageCaption(TKovaPage* APage) {
  KOVA_TRACK();
  // A page that is not at its own index in the list has no tab here, and going on would rename
  // another page's tab.
  if (!FHandle || GetPage(APage->PageIndex()) != APage) return;
  TTabText tab(APage->GetCaption());
  SendMessageW(FHandle, TCM_SETITEMW, static_cast<WPARAM>(APage->PageIndex()), tab.Param());
  RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// A tab control reports to its parent window, not to itself, so that window has to be hooked.
// Nothing here unhooks a former parent; ParentBody goes by the sending window, which also lets
// several page controls share one parent.
void TWinPageControl::HookParentWindow() {
  KOVA_TRACK();
  const HWND parent = FHandle ? GetParent(FHandle) : nullptr;
  // Once per parent window: its procedure then stays in front, and a second
  // hook would pass the messages to itself.
  if (parent && !ParentSubclasses().Holds(parent)) ParentSubclasses().Subclass(parent, ParentWndProc);
}

void TWinPageControl::FitPage(TKovaPage* APage, const RECT& ADisplay) {
  KOVA_TRACK();
  const int width = ADisplay.right - ADisplay.left;
  const int height = ADisplay.bottom - ADisplay.top;
  if (width < 1 || height < 1) return;
  const KovaPoints pointsWidth = WinPointsHelper().PixelsToPoints(width);
  const KovaPoints pointsHeight = WinPointsHelper().PixelsToPoints(height);
  // The window follows the display area in any case.
  if (APage->Width() == pointsWidth && APage->Height() == pointsHeight)
    APage->UpdateBounds();
  else
    APage->SetBounds(0, 0, pointsWidth, pointsHeight);
}

LRESULT CALLBACK TWinPageControl::ParentWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return TWinControlHelper::CallGuarded(ParentBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinPageControl::ParentBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  if (AMsg == WM_NOTIFY) {
    // The header's code is unsigned while TCN_SELCHANGE is negative, hence the cast in the
    // comparison.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only tab controls send this code; the one of a page control knows it.
    if (header && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
      auto* pages = dynamic_cast<TWinPageControl*>(TWinControlHelper::ControlFromHandle(header->hwndFrom));
      if (pages && pages->FHandle == header->hwndFrom) {
        // When this notification arrives the selection has already moved, so the index read is
        // that of the new tab.
        pages->HandleTabChange(static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
      }
    }
  }
  return ParentSubclasses().CallPrevious(AHandle, AMsg, wParam, lParam);
}

void TWinPage::SetVisible(bool Value) {
  KOVA_TRACK();
  TWinNativeContainer::SetVisible(Value);
  if (Value) {
    std::vector<const TKovaControl*> hidden;
    // The list is emptied before any child is shown, so changes to it meanwhile do not disturb the
    // loop. Its pointers are only compared with the present children, not followed.
    hidden.swap(FHiddenWithPage);
    for (int i = 0; i < GetChildCount(); ++i)
      if (std::find(hidden.begin(), hidden.end(), GetChild(i)) != hidden.end()) GetChild(i)->SetVisible(true);
  }
}

void TWinPage::SetParent(TKovaControl* Value) {
  KOVA_TRACK();
  if (Value && !dynamic_cast<TWinPageControl*>(Value))
    throw Exception("TWinPage.SetParent: Exception - TWinPage can only be parented to TWinPageControl");
  TKovaControl* oldParent = Parent();
  // Goes past the native base's SetParent, which would have the window follow the parent by the
  // general rules; the page does that itself below.
  TKovaPage::SetParent(Value);
  if (Parent() == oldParent) return;
  if (!Parent()) {
    DestroyWnd();
    return;
  }
  // A window made under another tab control moves to this one, or goes
  // until this one has its window.
  if (FHandle) {
    if (const HWND tabs = TWinControlHelper::FindNativeParentHandle(this)) {
      ::SetParent(FHandle, tabs);
      UpdateBounds();
      return;
    }
    // MakeWindow then finds no native parent and returns, and the page waits for
    // TWinPageControl::CreateWnd.
    DestroyWnd();
  }
  // The window comes with the page control, so a failure is this call's.
  MakeWindow("TWinPage.SetParent: Failed to create page window!");
}

void TWinPage::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TWinNativeContainer::DoAddChild(AChild);
  std::erase(FHiddenWithPage, AChild);
  // Only a window the child brings along; one made later is made in the hidden page.
  const HWND window = TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AChild));
  if (Visible() || !window) return;
  TWinControlHelper::ApplyVisibility(window, false);
  // A child that was hidden already is not noted, so it stays hidden when the page is shown; a
  // visible one is noted and comes back with the page.
  if (!AChild->Visible()) return;
  AChild->SetVisible(false);
  FHiddenWithPage.push_back(AChild);
}

void TWinPage::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  std::erase(FHiddenWithPage, AChild);
  TWinNativeContainer::DoRemoveChild(AChild);
}

void TWinPage::DoBackgroundColorChanged() {
  KOVA_TRACK();
  FBackgroundBrush.Update(*this, FHandle);
  // TRUE asks for the background to be erased, and it is on WM_ERASEBKGND that HandleWindowMessage
  // paints the new brush.
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinPage::UpdateBounds() {
  KOVA_TRACK();
  TKovaPage::UpdateBounds();
  auto* pages = dynamic_cast<TWinPageControl*>(Parent());
  if (!FHandle || !pages || !pages->GetNativeHandle()) return;
  const RECT display = pages->GetDisplayRect();
  // The place comes from the tab control's display area, whatever bounds the page holds. Stacking
  // and activation are left alone, so fitting a hidden page does not bring it to the front.
  SetWindowPos(FHandle, nullptr, display.left, display.top, display.right - display.left,
               display.bottom - display.top, SWP_NOACTIVATE | SWP_NOZORDER);
}

void TWinPage::CreateWnd() {
  KOVA_TRACK();
  MakeWindow("TWinPage.CreateWnd: Failed to create page window!");
}

TWinWindowDeclaration TWinPage::DeclareWindow() const {
  KOVA_TRACK();
  // The null failure keeps the base from raising when no window is made; MakeWindow logs that
  // instead.
  return {kPageClass, "", WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, nullptr};
}

void TWinPage::MakeWindow(const char* AFailureLog) {
  KOVA_TRACK();
  if (FHandle || !TWinControlHelper::FindNativeParentHandle(this)) return;
  // The class has to be known to Windows before the base creates a window of it.
  RegisterPageWindowClass();
  TWinNativeContainer::CreateWnd();
  if (!FHandle) DevLogger->Log(AFailureLog, LogGeneral);
}

void TWinPage::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeContainer::SyncPropertiesToNative();
  FBackgroundBrush.Update(*this, FHandle);
  UpdateBounds();
}

void TWinPage::BeforeDestroyWnd() {
  KOVA_TRACK();
  FBackgroundBrush.Delete();
}

HBRUSH TWinPage::ChildTextFill() const {
  KOVA_TRACK();
  HBRUSH own = FBackgroundBrush.PaintingBrush(*this);
  // The button face matches the class background, so a child's text does not stand out on a page
  // without a colour.
  return own ? own : GetSysColorBrush(COLOR_BTNFACE);
}

bool TWinPage::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (TWinNativeContainer::HandleWindowMessage(Message)) return true;
  // Without a colour of its own, the class background: the button face.
  HBRUSH own = FBackgroundBrush.PaintingBrush(*this);
  if (Message.Msg != WM_ERASEBKGND || !own) return false;
  RECT client{};
  GetClientRect(FHandle, &client);
  FillRect(reinterpret_cast<HDC>(Message.WParam), &client, own);
  // A nonzero answer tells Windows that the background is done, so the class brush is not painted
  // over it.
  Message.Result = 1;
  return true;
}

}  // namespace Kova
