/*
 * Creates, places, paints and routes messages for the native child windows behind controls. A
 * window finds its control through its GWLP_USERDATA slot, which CreateControlWindow fills once
 * the window exists and ReleaseWindow clears at WM_NCDESTROY. Notifications reaching a container
 * pass through HandleChildNotification and, for commands and scrolling, DoControlMsg, which shifts
 * the message number and hands it to the child's Dispatch. A shared map of suspended windows ties
 * BeginUpdate, EndUpdate, ApplyVisibility and ReleaseWindow together. Painting goes window by
 * window through PaintWindow, or for a whole tree through PaintTree, which composes one picture
 * and copies it to the screen.
 */
#include "Kova.View.Win.ControlHelper.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Control.h"
#include "Kova.View.Layout.h"
#include "Kova.View.Points.h"
#include "Kova.View.Stage.h"
#include "Kova.View.Win.Font.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// A suspended window: how many brackets hold it, and its own visibility, what
// it had when the first BeginUpdate switched its redrawing off and what it
// should have when the last EndUpdate switches it on. WM_SETREDRAW clears the
// visible style and sets it again, so meanwhile the style says nothing about
// the window's visibility.
struct TSuspension {
  int Count;
  bool Before;
  // Starts equal to Before; ApplyVisibility changes it while the bracket is open, and EndUpdate
  // calls ShowWindow only if the two differ.
  bool Wanted;
};

// A handle in this map means redrawing is switched off for that window. BeginUpdate adds entries;
// the last EndUpdate, or ReleaseWindow when the window dies first, removes them.
std::map<HWND, TSuspension>& Suspended() {
  static std::map<HWND, TSuspension> suspended;
  return suspended;
}

// Reads the window's own style bit. IsWindowVisible would also require visible ancestors, so a
// shown child of a hidden parent passes here but fails there.
bool HasVisibleStyle(HWND AHandle) { return (GetWindowLongPtrW(AHandle, GWL_STYLE) & WS_VISIBLE) != 0; }

// GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the value
// negative. It reflects the keyboard as of the message last taken from the queue.
bool KeyDown(int AVirtualKey) { return GetKeyState(AVirtualKey) < 0; }

// The system keys the top window acts on: Alt+F4 and Alt with a letter.
bool IsTopWindowSystemKey(WPARAM AVirtualKey) {
  // Virtual key codes of letters equal their upper-case ASCII codes, so the range test works
  // without a table. Alt+1 or Alt+Space gives false.
  return AVirtualKey == VK_F4 || (AVirtualKey >= 'A' && AVirtualKey <= 'Z');
}

// The outermost ancestor reached from the window's parent; 0 without a parent.
HWND TopWindow(HWND AHandle) {
  // For an owned top-level window GetParent returns the owner, so the climb can pass from a dialog
  // on to the window that owns it.
  HWND top = GetParent(AHandle);
  if (!top) return nullptr;
  while (HWND parent = GetParent(top)) top = parent;
  return top;
}

// A child window of AParent placed from the helper in pixels, at least 1 x 1,
// with the program's module and no menu; 0 when the system makes none.
HWND CreateChildWindow(DWORD AExStyle, const wchar_t* AClassName, const wchar_t* ACaption, DWORD AStyle,
                       const TCoordinatesHelper& AHelper, HWND AParent) {
  // The null after the parent is, for a child window, its identifier: children made here have
  // identifier 0, so a notification is matched to its child by the window handle in lParam.
  return CreateWindowExW(AExStyle, AClassName, ACaption, AStyle, AHelper.GetLeadingInPixels(), AHelper.GetTopInPixels(),
                         std::max(1, AHelper.GetWidthInPixels()), std::max(1, AHelper.GetHeightInPixels()), AParent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The window behind an interface of a back end; 0 for other objects.
template <class I>
HWND NativeHandleOf(const I* AInterface) {
  // A cast across the object, from one base class to another, resolved at run time. A null
  // interface stays null and so yields 0.
  const auto* window = dynamic_cast<const TWinNativeWindow*>(AInterface);
  return window ? window->GetNativeHandle() : nullptr;
}

// A notification from the child window in lParam, to that child's control.
LRESULT ReflectToChild(UINT AMsg, WPARAM wParam, LPARAM lParam) {
  // Result starts at 0, so a child that leaves the message unanswered reports 0. A WM_COMMAND from
  // a menu has lParam 0, which finds no control and also gives 0.
  TWinMessage message{AMsg, wParam, lParam, 0};
  return TWinControlHelper::DoControlMsg(reinterpret_cast<HWND>(lParam), message) ? message.Result : 0;
}

// A colour other than 0, neither transparent nor its parent's background.
bool PaintsOwnBackground(const TKovaControl& AControl) {
  return AControl.Color() != 0 && !AControl.Transparent() && !AControl.ParentBackground();
}

// A static child's text over whatever lies beneath it.
LRESULT TransparentTextBackground(HDC ADC) {
  // The stock brush is non-zero, so the system accepts it as an answer, yet it paints nothing.
  // Being a stock object, it needs no deletion.
  SetBkMode(ADC, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

// The classes whose windows draw their client area on a DC they are handed
// (WM_PRINTCLIENT).
bool PrintsClient(HWND AHandle) {
  // A class name longer than 31 characters is cut off and then matches none of the four. The
  // comparison ignores case, so "STATIC" counts as well as "Static".
  wchar_t name[32] = {};
  GetClassNameW(AHandle, name, 32);
  for (const wchar_t* printing : {L"Static", L"Button", L"KovaLayout", L"KovaWinCanvas"})
    if (lstrcmpiW(name, printing) == 0) return true;
  return false;
}

// AWindow's rectangle (its window, or with AClient its client area) in
// ARoot's client coordinates.
RECT PlaceIn(HWND AWindow, HWND ARoot, bool AClient) {
  RECT rect{};
  if (AClient) {
    GetClientRect(AWindow, &rect);
    // The rectangle is mapped as two points, left/top and right/bottom.
    MapWindowPoints(AWindow, ARoot, reinterpret_cast<POINT*>(&rect), 2);
  } else {
    GetWindowRect(AWindow, &rect);
    // GetWindowRect answers in screen coordinates, hence the null source window. With the root's
    // client origin at (100, 200) on the screen, a window at (110, 220) lands at (10, 20).
    MapWindowPoints(nullptr, ARoot, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

// The part of ARoot's picture a child may draw on: its window, within the
// window region it has, within its parent's part.
HRGN ChildClip(HWND AChild, HWND ARoot, HRGN AParentClip) {
  // The returned region belongs to the caller, who must delete it; AParentClip is only read.
  const RECT window = PlaceIn(AChild, ARoot, false);
  HRGN clip = CreateRectRgnIndirect(&window);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
  // ERROR means the window has no region and its full rectangle counts.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(AChild, shape) != ERROR) {
    // A window region is measured from the window's own top-left corner, so it must be moved to
    // the root's coordinates before the two can be intersected.
    OffsetRgn(shape, window.left, window.top);
    CombineRgn(clip, clip, shape, RGN_AND);
  }
  DeleteObject(shape);
  // Keeps a child that sticks out from drawing outside its parent: with a parent part of 0 to 100
  // and a child from 80 to 150, only 80 to 100 remains.
  CombineRgn(clip, clip, AParentClip, RGN_AND);
  return clip;
}

// Draws AWindow within AClip, then its shown descendants, onto APicture, the
// picture of ARoot's client area. Each window draws on a copy of what lies
// beneath it, as it would on the screen. Shown windows that cannot draw on a
// given DC go to ALeftOut, with their descendants.
void DrawTree(HWND AWindow, HWND ARoot, HDC APicture, HRGN AClip, std::vector<HWND>& ALeftOut) {
  // Coordinates relative to ARoot's client area, which are also pixel positions in APicture. A
  // window with an empty client area draws nothing, but its children are still visited.
  const RECT place = PlaceIn(AWindow, ARoot, true);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  if (width > 0 && height > 0) {
    // A separate DC puts the window's client origin at (0, 0), where its drawing code expects it,
    // and keeps DC settings it changes away from APicture.
    HDC own = CreateCompatibleDC(APicture);
    // Made compatible with APicture, not with the new DC: a fresh memory DC holds a 1 x 1
    // monochrome bitmap, and a bitmap matched to it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(APicture, width, height);
    HGDIOBJ previous = SelectObject(own, bitmap);
    BitBlt(own, 0, 0, width, height, APicture, place.left, place.top, SRCCOPY);
    // Erase comes before print, as in an ordinary paint. A window that erases nothing keeps the
    // copied pixels, which is how transparency shows what lies below.
    SendMessageW(AWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(own), 0);
    SendMessageW(AWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(own), PRF_CLIENT);
    // The clip applies only to the copy back and is removed right after it, so it does not limit
    // the next window. SelectClipRgn uses a copy, so AClip stays with the caller.
    SelectClipRgn(APicture, AClip);
    BitBlt(APicture, place.left, place.top, width, height, own, 0, 0, SRCCOPY);
    SelectClipRgn(APicture, nullptr);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(own, previous);
    DeleteObject(bitmap);
    DeleteDC(own);
  }
  // GW_CHILD returns the child at the top of the Z order; the loop needs it only to reach the
  // bottom one with GW_HWNDLAST.
  const HWND top = GetWindow(AWindow, GW_CHILD);
  // From the bottom of the Z order up: a child above draws over those below.
  for (HWND child = top ? GetWindow(top, GW_HWNDLAST) : nullptr; child; child = GetWindow(child, GW_HWNDPREV)) {
    if (!HasVisibleStyle(child)) continue;
    if (!PrintsClient(child)) {
      ALeftOut.push_back(child);
      continue;
    }
    // Each level narrows the clip it received, so a grandchild stays inside both its parent and
    // its grandparent.
    HRGN clip = ChildClip(child, ARoot, AClip);
    DrawTree(child, ARoot, APicture, clip, ALeftOut);
    DeleteObject(clip);
  }
}

}  // namespace

// Holds a reference to the caller's flag, which must outlive this object. The flag is true until
// the scope ends, also when it ends by an exception.
TWinCreating::TWinCreating(bool& ACreating) : FCreating(ACreating) {
  KOVA_TRACK();
  FCreating = true;
}

// Sets false, not the former value, so an inner bracket on the same flag ends the outer one as
// well.
TWinCreating::~TWinCreating() {
  KOVA_TRACK();
  FCreating = false;
}

// The old procedure is recorded before the new one is installed, so CallPrevious already finds it
// for the first message that arrives.
void TWinSubclasses::Subclass(HWND AHandle, WNDPROC AProcedure) {
  KOVA_TRACK();
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(AHandle, GWLP_WNDPROC));
  // A second call would record AProcedure as its own predecessor, and CallPrevious would then
  // recurse without end. The exception comes before the window is changed.
  if (!FPrevious.try_emplace(AHandle, previous).second) throw Exception("TWinSubclasses.Subclass: window is already subclassed");
  SetWindowLongPtrW(AHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AProcedure));
}

LRESULT TWinSubclasses::CallPrevious(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  const auto it = FPrevious.find(AHandle);
  if (it == FPrevious.end()) return DefWindowProcW(AHandle, AMsg, wParam, lParam);
  // Copied out because erasing the entry on the next line invalidates the iterator.
  const WNDPROC previous = it->second;
  // WM_NCDESTROY is the last message a window gets. Dropping the entry lets a later window with
  // the same handle value be subclassed afresh.
  if (AMsg == WM_NCDESTROY) FPrevious.erase(it);
  return CallWindowProcW(previous, AHandle, AMsg, wParam, lParam);
}

// Uses the same fallback as CallPrevious: DefWindowProcW for a window that has no entry here.
WNDPROC TWinSubclasses::Previous(HWND AHandle) const {
  KOVA_TRACK();
  const auto it = FPrevious.find(AHandle);
  return it == FPrevious.end() ? DefWindowProcW : it->second;
}

bool TWinSubclasses::Holds(HWND AHandle) const {
  KOVA_TRACK();
  return FPrevious.count(AHandle) != 0;
}

HWND TWinNativeWindow::GetNativeHandle() const {
  KOVA_TRACK();
  return FHandle;
}

// The base version leaves Message.Result as it came, so DoControlMsg still reports the message as
// delivered, with the result its caller preset.
void TWinNativeWindow::Dispatch(TWinMessage& Message) { KOVA_TRACK(); }

TWinBackground::~TWinBackground() {
  KOVA_TRACK();
  Delete();
}

// Call again after the colour, transparency or parent background setting changes: the brush keeps
// the colour it was made with. The old brush goes first, also when no new one is needed.
void TWinBackground::Update(const TKovaControl& AControl, HWND AHandle) {
  KOVA_TRACK();
  Delete();
  if (!PaintsOwnBackground(AControl) || !AHandle) return;
  FBrush = CreateSolidBrush(TWinControlHelper::ColorRefOf(AControl.Color()));
}

void TWinBackground::Delete() {
  KOVA_TRACK();
  if (FBrush) DeleteObject(FBrush);
  // Cleared so that a second Delete, such as the one from the destructor, does nothing.
  FBrush = nullptr;
}

bool TWinBackground::Fill(HDC ADC, const RECT& ARect) const {
  KOVA_TRACK();
  if (!FBrush) return false;
  FillRect(ADC, &ARect, FBrush);
  return true;
}

// Asks the control's present state as well as the brush, so a brush made before the control turned
// transparent is not used. The brush stays owned by this object; callers must not delete it.
HBRUSH TWinBackground::PaintingBrush(const TKovaControl& AControl) const {
  KOVA_TRACK();
  return PaintsOwnBackground(AControl) ? FBrush : nullptr;
}

// True means the erase is settled. A control without its own background counts as settled with
// nothing drawn, leaving what lies beneath; one that should paint but has no brush yet gives
// false.
bool TWinBackground::Erase(const TKovaControl& AControl, HWND AHandle, HDC ADC) const {
  KOVA_TRACK();
  if (!PaintsOwnBackground(AControl)) return true;
  RECT client{};
  GetClientRect(AHandle, &client);
  return Fill(ADC, client);
}

// The background goes down first and APaintMore draws over it. With APrinting set, the area is the
// whole client rectangle; otherwise it is the part BeginPaint reports as invalid.
void TWinBackground::Paint(const TKovaControl& AControl, HWND AHandle, const std::function<void(HDC)>& APaintMore,
                           HDC APrinting) const {
  KOVA_TRACK();
  TWinControlHelper::PaintWindow(
      AHandle,
      [&](HDC ADC, const RECT& AArea) {
        if (HBRUSH brush = PaintingBrush(AControl)) FillRect(ADC, &AArea, brush);
        if (APaintMore) APaintMore(ADC);
      },
      APrinting);
}

void TWinControlHelper::BeginUpdate(HWND AHandle) {
  KOVA_TRACK();
  if (!AHandle) return;
  const bool visible = HasVisibleStyle(AHandle);
  // An existing entry is kept as it is, so a nested call does not overwrite Before and Wanted with
  // the now meaningless style. The first call takes Count from 0 to 1 and goes on; a second takes
  // it from 1 to 2 and returns.
  if (Suspended().try_emplace(AHandle, TSuspension{0, visible, visible}).first->second.Count++ > 0) return;
  SendMessageW(AHandle, WM_SETREDRAW, FALSE, 0);
}

void TWinControlHelper::EndUpdate(HWND AHandle) {
  KOVA_TRACK();
  const auto it = Suspended().find(AHandle);
  // A null handle or an unmatched call finds no entry and does nothing. After two BeginUpdate
  // calls, the first EndUpdate goes from 2 to 1 and returns; the second reaches 0 and resumes.
  if (it == Suspended().end() || --it->second.Count > 0) return;
  // Copied and erased before any message is sent, so an ApplyVisibility called during those
  // messages acts on the window directly and not on a finished bracket.
  const TSuspension suspension = it->second;
  Suspended().erase(it);
  SendMessageW(AHandle, WM_SETREDRAW, TRUE, 0);
  // A window hidden before the bracket was never shown: take back the style.
  if (!suspension.Before) SetWindowLongPtrW(AHandle, GWL_STYLE, GetWindowLongPtrW(AHandle, GWL_STYLE) & ~WS_VISIBLE);
  // Shown or hidden inside the bracket: now, with the system's own processing.
  if (suspension.Wanted != suspension.Before) ShowWindow(AHandle, suspension.Wanted ? SW_SHOW : SW_HIDE);
  // Painted now, not window by window as the message loop comes to them.
  RedrawWindow(AHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinControlHelper::PaintTree(HWND AHandle) {
  KOVA_TRACK();
  // IsWindowVisible includes the ancestors: with a hidden parent there is nothing on the screen to
  // update.
  if (!AHandle || !IsWindowVisible(AHandle)) return;
  RECT client{};
  GetClientRect(AHandle, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // Without DCX_CLIPCHILDREN: the copy covers the children too.
  HDC screen = GetDCEx(AHandle, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  if (!screen) return;
  HDC picture = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(picture, bitmap);
  // A new bitmap has no defined content, and the root window may itself leave its background to
  // what is beneath, so the inherited colour goes in first.
  if (const auto* control = dynamic_cast<const TKovaControl*>(ControlFromHandle(AHandle)))
    FillInheritedBackground(control, picture, client);
  HRGN all = CreateRectRgnIndirect(&client);
  std::vector<HWND> leftOut;
  DrawTree(AHandle, AHandle, picture, all, leftOut);
  DeleteObject(all);
  // What is left out keeps its pixels until it paints itself.
  for (HWND window : leftOut) {
    // The whole window rectangle is excluded, borders included, hence PlaceIn without the client
    // option.
    const RECT place = PlaceIn(window, AHandle, false);
    ExcludeClipRect(screen, place.left, place.top, place.right, place.bottom);
  }
  BitBlt(screen, 0, 0, client.right, client.bottom, picture, 0, 0, SRCCOPY);
  SelectObject(picture, previous);
  DeleteObject(bitmap);
  DeleteDC(picture);
  ReleaseDC(AHandle, screen);
  // Drops the pending paints and erases of the whole tree, since the copy has just shown their
  // result. The left-out windows are validated too, so they must be invalidated after this line,
  // not before.
  RedrawWindow(AHandle, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
  for (HWND window : leftOut) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A null AParent gives 0, while a failed creation raises. Unlike CreateControlWindow, it neither
// links a control to the window nor adds WS_VISIBLE from a control's state.
HWND TWinControlHelper::CreateWindowEx(const std::string& AClassName, const std::string& ACaption, DWORD AStyle,
                                       const TCoordinatesHelper& AHelper, IKovaParentable* AParent, TWinFont* AFont,
                                       DWORD AExStyle) {
  KOVA_TRACK();
  if (!AParent) return nullptr;
  const HWND parentHandle = GetNativeHandleFromInterface(AParent);
  BeginUpdate(parentHandle);
  // Ends the bracket on return and on exception alike. On success that is after the font is
  // applied, so the parent's repaint already shows the child in its font.
  struct TResume {
    HWND Handle;
    ~TResume() { EndUpdate(Handle); }
  } resume{parentHandle};

  HWND handle = CreateChildWindow(AExStyle, ToWide(AClassName).c_str(), ToWide(ACaption).c_str(), AStyle, AHelper,
                                  parentHandle);
  if (!handle) throw Exception(Format("WinControlHelper: CreateWindowEx failed for %s", AClassName));
  if (AFont) AFont->ApplyToHandle(handle);
  return handle;
}

// Stores a plain pointer without ownership. It must be stored as TCoreObject*, because
// ControlFromHandle reads it back as that type and another base of the same object can have a
// different address.
void TWinControlHelper::StoreControl(HWND AHandle, TCoreObject* AControl) {
  KOVA_TRACK();
  SetWindowLongPtrW(AHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(AControl));
}

TCoreObject* TWinControlHelper::ControlFromHandle(HWND AHandle) {
  KOVA_TRACK();
  return AHandle ? reinterpret_cast<TCoreObject*>(GetWindowLongPtrW(AHandle, GWLP_USERDATA)) : nullptr;
}

void TWinControlHelper::Position(HWND AHandle, const TCoordinatesHelper& AHelper) {
  KOVA_TRACK();
  if (!AHandle) return;
  // Width and height are passed unchanged, without the minimum of 1 used at creation. SWP_NOZORDER
  // makes the null insert-after argument be ignored.
  SetWindowPos(AHandle, nullptr, AHelper.GetLeadingInPixels(), AHelper.GetTopInPixels(), AHelper.GetWidthInPixels(),
               AHelper.GetHeightInPixels(), SWP_NOACTIVATE | SWP_NOZORDER);
  InvalidateRect(AHandle, nullptr, TRUE);
}

// The last wish in a bracket wins: hiding and then showing again before EndUpdate leaves a window
// that was visible as it was, with no ShowWindow call.
void TWinControlHelper::ApplyVisibility(HWND AHandle, bool AVisible) {
  KOVA_TRACK();
  if (!AHandle) return;
  // While redrawing is off the visible style stands for that; EndUpdate applies the wish.
  if (const auto it = Suspended().find(AHandle); it != Suspended().end())
    it->second.Wanted = AVisible;
  else
    ShowWindow(AHandle, AVisible ? SW_SHOW : SW_HIDE);
}

void TWinControlHelper::AttachChild(IKovaParentable* AParent, IKovaChildable* AChild) {
  KOVA_TRACK();
  if (!AParent) throw Exception("TWinControlHelper.AttachChild: Exception - Parent cannot be nil");
  if (!AChild) throw Exception("TWinControlHelper.AttachChild: Exception - Child cannot be nil");
  const HWND parentHandle = GetNativeHandleFromInterface(AParent);
  const HWND childHandle = GetNativeHandleFromInterface(AChild);
  // Null arguments raise, but a missing window on either side is no error: nothing is moved.
  if (parentHandle && childHandle) SetParent(childHandle, parentHandle);
}

void TWinControlHelper::DetachChild(IKovaChildable* AChild) {
  KOVA_TRACK();
  if (!AChild) throw Exception("TWinControlHelper.DetachChild: Exception - Child cannot be nil");
  // A child without a window has nothing to leave; its window is made under
  // its new parent later.
  if (const HWND childHandle = GetNativeHandleFromInterface(AChild)) SetParent(childHandle, nullptr);
}

HWND TWinControlHelper::GetNativeHandleFromInterface(const IKovaParentable* AInterface) {
  KOVA_TRACK();
  return NativeHandleOf(AInterface);
}

HWND TWinControlHelper::GetNativeHandleFromInterface(const IKovaChildable* AInterface) {
  KOVA_TRACK();
  return NativeHandleOf(AInterface);
}

// A layout parent is asked which control holds the native window for its children; other parents
// are used directly. No parent, or one that is not IKovaParentable or has no window, gives 0.
HWND TWinControlHelper::FindNativeParentHandle(TKovaControl* AControl) {
  KOVA_TRACK();
  if (!AControl || !AControl->Parent()) return nullptr;
  TKovaControl* candidate = AControl->Parent();
  if (const auto* layout = dynamic_cast<const TKovaLayout*>(candidate)) candidate = layout->GetNativeParentControl();
  return GetNativeHandleFromInterface(dynamic_cast<IKovaParentable*>(candidate));
}

std::string TWinControlHelper::GetControlText(HWND AHandle) {
  KOVA_TRACK();
  if (!AHandle) return "";
  const int length = GetWindowTextLengthW(AHandle);
  if (length <= 0) return "";
  // One extra character leaves room for the terminator. The reported length may exceed the real
  // one, so the string is then cut to the count actually copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(std::max(0, GetWindowTextW(AHandle, text.data(), length + 1)));
  return FromWide(text);
}

void TWinControlHelper::SetControlText(HWND AHandle, const std::string& AText) {
  KOVA_TRACK();
  if (AHandle) SetWindowTextW(AHandle, ToWide(AText).c_str());
}

std::string TWinControlHelper::GetCaption(HWND AHandle) {
  KOVA_TRACK();
  return GetControlText(AHandle);
}

void TWinControlHelper::SetCaption(HWND AHandle, const std::string& ACaption) {
  KOVA_TRACK();
  SetControlText(AHandle, ACaption);
}

bool TWinControlHelper::DoControlMsg(HWND AControlHandle, TWinMessage& Message) {
  KOVA_TRACK();
  TCoreObject* control = ControlFromHandle(AControlHandle);
  // Also rejects a null control, as the cast of null is null. The caller's message is changed only
  // after this test.
  if (!dynamic_cast<IKovaChildable*>(control)) return false;
  // The offset sets a notification reflected from the parent apart from the same message sent to
  // the control itself: WM_COMMAND arrives as CN_COMMAND.
  Message.Msg += CN_BASE;
  if (auto* window = dynamic_cast<TWinNativeWindow*>(control)) window->Dispatch(Message);
  return true;
}

LRESULT TWinControlHelper::HandleParentWMCommand(WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return ReflectToChild(WM_COMMAND, wParam, lParam);
}

LRESULT TWinControlHelper::HandleParentScroll(UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return ReflectToChild(AMsg, wParam, lParam);
}

// False means the message is not a child's notification and the container should process it;
// AResult is then untouched.
bool TWinControlHelper::HandleChildNotification(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam, HBRUSH AFill,
                                                LRESULT& AResult) {
  KOVA_TRACK();
  const auto child = reinterpret_cast<HWND>(lParam);
  switch (AMsg) {
    case WM_COMMAND:
      AResult = HandleParentWMCommand(wParam, lParam);
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Without a child window it comes from the container's own scroll bars.
      if (!child) return false;
      AResult = HandleParentScroll(AMsg, wParam, lParam);
      return true;
    case WM_CTLCOLOREDIT:
      // Sent to the child's window, so its window procedure answers with a brush. Zero means it
      // has none, and the system's default colours are used.
      AResult = SendMessageW(child, CN_CTLCOLOREDIT, wParam, lParam);
      if (AResult == 0) AResult = DefWindowProcW(AHandle, AMsg, wParam, lParam);
      return true;
    case WM_CTLCOLORSTATIC: {
      // A non-zero answer is the child's own brush.
      AResult = SendMessageW(child, CN_CTLCOLORSTATIC, wParam, lParam);
      if (AResult != 0) return true;
      const auto dc = reinterpret_cast<HDC>(wParam);
      // Paints the container's background under the child before the text. Without AFill, the
      // pixels already there stay.
      if (AFill) {
        RECT client{};
        GetClientRect(child, &client);
        FillRect(dc, &client, AFill);
      }
      AResult = TransparentTextBackground(dc);
      return true;
    }
  }
  return false;
}

void TWinControlHelper::EnsureCommonControlClasses(DWORD AClasses) {
  KOVA_TRACK();
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), AClasses};
  InitCommonControlsEx(&controls);
}

// The class is taken by value, so filling in the size and module does not alter the caller's
// structure.
void TWinControlHelper::RegisterWindowClass(WNDCLASSEXW AClass) {
  KOVA_TRACK();
  AClass.cbSize = sizeof(AClass);
  AClass.hInstance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // The first registration of a name stays in force: a later call with another procedure or style
  // under that name changes nothing.
  if (GetClassInfoExW(AClass.hInstance, AClass.lpszClassName, &existing)) return;
  // A failed registration shows as the failed creation that follows.
  RegisterClassExW(&AClass);
}

// The returned 1 is the answer to WM_ERASEBKGND that says the background is done.
LRESULT TWinControlHelper::EraseWithWindowColor(HWND AHandle, HDC ADC, TAlphaColor AColor) {
  KOVA_TRACK();
  RECT client{};
  GetClientRect(AHandle, &client);
  FillWithColor(ADC, client, AColor);
  return 1;
}

KovaPoints TWinControlHelper::ClientWidthInPoints(HWND AHandle) {
  KOVA_TRACK();
  RECT client{};
  if (!AHandle || !GetClientRect(AHandle, &client)) return 0;
  // A client rectangle starts at (0, 0), so its right edge is the width.
  return WinPointsHelper().PixelsToPoints(client.right);
}

KovaPoints TWinControlHelper::ClientHeightInPoints(HWND AHandle) {
  KOVA_TRACK();
  RECT client{};
  if (!AHandle || !GetClientRect(AHandle, &client)) return 0;
  return WinPointsHelper().PixelsToPoints(client.bottom);
}

void TWinControlHelper::RegisterContainerClass(const wchar_t* AClassName, WNDPROC AProcedure) {
  KOVA_TRACK();
  WNDCLASSEXW windowClass{};
  // These styles invalidate the whole window when its width or height changes. The background
  // brush stays null, so default processing erases nothing and the container must do it.
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = AProcedure;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = AClassName;
  RegisterWindowClass(windowClass);
}

HWND TWinControlHelper::CreateControlWindow(TKovaControl* AControl, const wchar_t* AClassName,
                                            const std::string& ACaption, DWORD AStyle, DWORD AExStyle,
                                            const char* AFailure) {
  KOVA_TRACK();
  const HWND parentHandle = FindNativeParentHandle(AControl);
  // Not a failure: the parent's window may come later, and CreateDescendantWindows then calls
  // CreateWnd again.
  if (!parentHandle) return nullptr;
  // A hidden control gets a hidden window: the window never shows what the
  // control tree says is not there.
  if (AControl->Visible()) AStyle |= WS_VISIBLE;
  HWND handle = CreateChildWindow(AExStyle, AClassName, ToWide(ACaption).c_str(), AStyle,
                                  AControl->CoordinatesHelper(), parentHandle);
  // A null AFailure turns a failed creation into a plain 0; otherwise its text is raised.
  if (!handle && !AFailure) return nullptr;
  if (!handle) throw Exception(AFailure);
  // The link is made after creation returns, so for messages sent during it, such as WM_CREATE,
  // ControlFromHandle still gives null.
  StoreControl(handle, AControl);
  return handle;
}

HWND TWinControlHelper::CreateContainerWindow(TKovaControl* AControl, bool& ACreating, const wchar_t* AClassName,
                                              DWORD AStyle, const char* AFailure) {
  KOVA_TRACK();
  // Lets the control recognise messages that arrive while its window is being made, before it has
  // received the handle.
  const TWinCreating creating(ACreating);
  return CreateControlWindow(AControl, AClassName, "", AStyle, 0, AFailure);
}

void TWinControlHelper::TrackMouse(TKovaControl* AControl, bool& AMouseInControl, HWND AHandle, UINT AMsg) {
  KOVA_TRACK();
  if (AMsg == WM_MOUSEMOVE && !AMouseInControl) {
    AMouseInControl = true;
    // A leave request is used up by one WM_MOUSELEAVE, so it is renewed at each entry. The flag
    // keeps further moves from asking again or repeating OnMouseEnter.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, AHandle, 0};
    TrackMouseEvent(&track);
    if (AControl->OnMouseEnter) TApplication::Instance().Guard(AControl, [AControl] { AControl->OnMouseEnter(AControl); });
  } else if (AMsg == WM_MOUSELEAVE) {
    AMouseInControl = false;
    if (AControl->OnMouseLeave) TApplication::Instance().Guard(AControl, [AControl] { AControl->OnMouseLeave(AControl); });
  }
}

// Call after the parent has changed. Losing the parent destroys the window and gaining one creates
// it if missing; a control moved between two parents keeps the window it has.
void TWinControlHelper::FollowParent(TKovaControl* AControl, TKovaControl* AOldParent) {
  KOVA_TRACK();
  if (AControl->Parent() == AOldParent) return;
  if (AControl->Parent()) {
    if (!AControl->IsHandleAllocated()) AControl->CreateWnd();
  } else if (AControl->IsHandleAllocated()) {
    AControl->DestroyWnd();
  }
}

// Parents come before their children because a child's window needs the parent's window to exist.
void TWinControlHelper::CreateDescendantWindows(TKovaControl* AControl) {
  KOVA_TRACK();
  for (int i = 0; i < AControl->GetChildCount(); ++i) {
    TKovaControl* child = AControl->GetChild(i);
    // Does nothing for a control that has its window, or whose native parent has none.
    child->CreateWnd();
    CreateDescendantWindows(child);
  }
}

void TWinControlHelper::AttachChildWindow(IKovaParentable* AParent, TKovaControl* AChild) {
  KOVA_TRACK();
  // A control that is not IKovaChildable is skipped here, whereas AttachChild would raise for the
  // null pointer.
  if (auto* child = dynamic_cast<IKovaChildable*>(AChild)) AttachChild(AParent, child);
}

void TWinControlHelper::DetachChildWindow(TKovaControl* AChild) {
  KOVA_TRACK();
  if (auto* child = dynamic_cast<IKovaChildable*>(AChild)) DetachChild(child);
}

// Keeps exceptions from crossing the system's frames between message sender and window procedure.
// When ABody throws, the result stays 0.
LRESULT TWinControlHelper::CallGuarded(WNDPROC ABody, HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  LRESULT result = 0;
  try {
    result = ABody(AHandle, AMsg, wParam, lParam);
  } catch (...) {
    TApplication::Instance().HandleException(ControlFromHandle(AHandle), CurrentException());
  }
  // Comes after the body and also after an exception, so the control can still be found while
  // WM_NCDESTROY is handled, and the links are cut either way.
  if (AMsg == WM_NCDESTROY) ReleaseWindow(AHandle);
  return result;
}

void TWinControlHelper::ReleaseWindow(HWND AHandle) {
  KOVA_TRACK();
  auto* window = dynamic_cast<TWinNativeWindow*>(ControlFromHandle(AHandle));
  // The comparison protects a control that already has a newer window: the end of the old one must
  // not clear the new handle.
  if (window && window->FHandle == AHandle) window->FHandle = nullptr;
  StoreControl(AHandle, nullptr);
  TWinFont::ReleaseFromHandle(AHandle);
  // Handle values are reused, so a leftover entry would make a later window look suspended.
  Suspended().erase(AHandle);
}

void TWinControlHelper::PaintWindow(HWND AHandle, const std::function<void(HDC, const RECT&)>& APaint, HDC APrinting) {
  KOVA_TRACK();
  // A DC that was handed over is not tied to an invalid area, so BeginPaint is skipped and the
  // whole client area is drawn.
  if (APrinting) {
    RECT client{};
    GetClientRect(AHandle, &client);
    APaint(APrinting, client);
    return;
  }
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(AHandle, &paint);
  // Each BeginPaint needs its EndPaint; the destructor ensures that even if APaint throws.
  struct TEnd {
    HWND Handle;
    PAINTSTRUCT* Paint;
    ~TEnd() { EndPaint(Handle, Paint); }
  } end{AHandle, &paint};
  APaint(dc, paint.rcPaint);
}

// The search starts at the parent, so the control's own colour is ignored, and the nearest
// non-zero colour wins. If all are 0, FillWithColor uses the system's window colour.
void TWinControlHelper::FillInheritedBackground(const TKovaControl* AControl, HDC ADC, const RECT& ARect) {
  KOVA_TRACK();
  TAlphaColor color = 0;
  for (const TKovaControl* ancestor = AControl->Parent(); ancestor && color == 0; ancestor = ancestor->Parent())
    color = ancestor->Color();
  FillWithColor(ADC, ARect, color);
}

void TWinControlHelper::FillWithColor(HDC ADC, const RECT& ARect, TAlphaColor AColor) {
  KOVA_TRACK();
  if (AColor == 0) {
    // This brush belongs to the system and must not be deleted, hence the early return.
    FillRect(ADC, &ARect, GetSysColorBrush(COLOR_WINDOW));
    return;
  }
  HBRUSH brush = CreateSolidBrush(ColorRefOf(AColor));
  FillRect(ADC, &ARect, brush);
  DeleteObject(brush);
}

TShiftState TWinControlHelper::GetCurrentShiftState() {
  KOVA_TRACK();
  TShiftState shift;
  if (KeyDown(VK_SHIFT)) shift.Include(ssShift);
  if (KeyDown(VK_MENU)) shift.Include(ssAlt);
  if (KeyDown(VK_CONTROL)) shift.Include(ssCtrl);
  return shift;
}

COLORREF TWinControlHelper::ColorRefOf(TAlphaColor AColor) {
  KOVA_TRACK();
  // Alpha is dropped and the byte order reversed, since a COLORREF keeps red in its lowest byte:
  // 0xFF102030 gives red 0x10, green 0x20, blue 0x30, stored as 0x00302010.
  return RGB((AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF);
}

bool TWinControlHelper::OfferCtrlAccelerator(uint16_t AKey, TShiftState Shift) {
  KOVA_TRACK();
  // Ctrl+Tab switches pages; it is never a menu shortcut.
  if (!Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || AKey == VK_TAB) return false;
  IViewApplication* application = CurrentViewApplication();
  return application && application->HandleCtrlAccelerator(AKey);
}

// True means the stage's handler used up the key by setting it to 0. A handler may also replace
// the key: the new value goes back through Key with false, and the caller continues with it.
bool TWinControlHelper::OfferKeyToStage(TKovaControl* AControl, uint16_t& Key, TShiftState Shift,
                                        TKeyMessageType AMsgType) {
  KOVA_TRACK();
  if (!AControl) return false;
  TKovaStage* stage = AControl->FindParentStage();
  if (!stage || !stage->KeyPreview()) return false;
  switch (AMsgType) {
    case kmtKeyDown:
      if (!stage->OnKeyDown) return false;
      stage->DoKeyDown(Key, Shift);
      return Key == 0;
    case kmtKeyUp:
      if (!stage->OnKeyUp) return false;
      stage->DoKeyUp(Key, Shift);
      return Key == 0;
    case kmtKeyPress: {
      if (!stage->OnKeyPress) return false;
      // The key press handler works on a character, so the value goes through a local and is
      // copied back.
      char16_t character = static_cast<char16_t>(Key);
      stage->DoKeyPress(character);
      Key = character;
      return Key == 0;
    }
  }
  return false;
}

bool TWinControlHelper::PassCtrlTabToTopWindow(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  if (AMsg != WM_KEYDOWN || wParam != VK_TAB || !KeyDown(VK_CONTROL)) return false;
  // Ctrl+Tab switches pages in the top window, not focus in the control.
  if (HWND top = TopWindow(AHandle)) SendMessageW(top, AMsg, wParam, lParam);
  // Ctrl+Tab counts as handled even when there is no top window, so the control does not see it.
  return true;
}

LRESULT TWinControlHelper::HandleCommonKeyboardMessages(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam,
                                                        WNDPROC ADefWndProc) {
  KOVA_TRACK();
  switch (AMsg) {
    case WM_GETDLGCODE:
      // Clearing this flag leaves dialog keys such as Tab to the dialog navigation; the other
      // wishes of the original procedure are kept.
      return CallWindowProcW(ADefWndProc, AHandle, AMsg, wParam, lParam) & ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    case WM_KEYDOWN:
      if (PassCtrlTabToTopWindow(AHandle, AMsg, wParam, lParam)) return 0;
      break;
    case WM_CHAR:
      // Drops the characters that follow Alt combinations and Ctrl+Tab, whose key-down was handled
      // earlier and which would otherwise reach the control as text.
      if (KeyDown(VK_MENU) || (wParam == L'\t' && KeyDown(VK_CONTROL))) return 0;
      break;
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR: {
      // Alt+F4 and Alt+letter belong to the top window and its accelerators;
      // the window's default answer to any other system key would read as taken.
      if (AMsg == WM_SYSKEYDOWN && !IsTopWindowSystemKey(wParam)) break;
      HWND top = TopWindow(AHandle);
      // An answer of 0 means the top window took the key. Otherwise the direct parent is asked,
      // unless it is that same window.
      if (top && SendMessageW(top, AMsg, wParam, lParam) == 0) return 0;
      HWND parent = GetParent(AHandle);
      if (parent && parent != top && SendMessageW(parent, AMsg, wParam, lParam) == 0) return 0;
      // An Alt+letter or Alt+F4 press that nobody took still ends here, while an untaken
      // WM_SYSCHAR goes on to the control's own procedure.
      if (AMsg == WM_SYSKEYDOWN) return 0;
      break;
    }
  }
  return CallWindowProcW(ADefWndProc, AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
