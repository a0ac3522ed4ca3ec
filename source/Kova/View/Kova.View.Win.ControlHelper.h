#pragma once
// TWinControlHelper: the rules every Windows back end shares. Never
// instantiated. The accelerator-key rule is neutral; the rest is Win32 only.
//  - A back end keeps its window in FHandle (its TWinNativeWindow part), 0
//    while it has none, and its object in the window's user data
//    (StoreControl), so window procedures and reflected notifications find it.
//  - Windows are made lazily, as children of the nearest native ancestor,
//    placed from the control's bounds in pixels (at least 1 x 1 at creation).
//  - Notifications Windows sends to a parent (WM_COMMAND, WM_HSCROLL,
//    WM_VSCROLL) reach the child control that sent them under their number
//    plus 0xBC00 (CN_COMMAND ...), through its Dispatch.
//  - Every framework window procedure runs through CallGuarded: nothing it
//    raises crosses into the system, and when its window is destroyed
//    (WM_NCDESTROY) the control's FHandle and the user data become 0 and the
//    window's font is deleted, so no later call acts on a dead or reused handle.
//  - BeginUpdate/EndUpdate nest per window: drawing stops at the first
//    BeginUpdate and resumes at the EndUpdate that closes the outermost
//    bracket (an EndUpdate without a bracket does nothing), and the bracket
//    leaves the window as visible or hidden as it was (WM_SETREDRAW alone
//    would show it), or as ApplyVisibility made it inside the bracket.
//  - PaintTree puts a window tree on the screen whole, in one copy.
//  - Keys typed in a native control reach the stage's key handlers first when
//    the stage's KeyPreview is on; a handler that sets the key to 0 consumes it.
//  - Texts are read back whole, however long.
//  - The framework's container windows (views, layouts, screens) share one
//    class shape, one creation rule (a child of the nearest native ancestor,
//    visible exactly when the control is, its descendants' windows made in
//    it) and one way of following the control tree and of answering their
//    children's notifications.
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Kova.View.Types.h"

#ifdef _WIN32
#include "Kova.Platform.Windows.h"
#endif

namespace Kova {

#ifdef _WIN32
class TCoordinatesHelper;
class TKovaControl;
class TWinFont;

enum TKeyMessageType : uint8_t { kmtKeyDown, kmtKeyUp, kmtKeyPress };

// A message handed to a control's handlers; the handler sets Result.
struct TWinMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Reflected notifications: the parent's message number plus 0xBC00.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// The native-window part of a Windows back end: its window and its message
// handlers. Every class that owns a native window derives from it, which is
// how the helper finds that window behind a control.
class TWinNativeWindow {
public:
  virtual ~TWinNativeWindow() = default;

  // FHandle; 0 while there is no window.
  virtual HWND GetNativeHandle() const;
  // The control's message handlers; reflected notifications arrive here.
  // Unhandled messages keep their result.
  virtual void Dispatch(TWinMessage& Message);

protected:
  friend class TWinControlHelper;
  HWND FHandle = nullptr;
};

// The solid background of a container window: one brush of the control's
// colour, made only while the control has a window, a colour other than 0,
// and neither shows its parent's background nor is transparent.
class TWinBackground {
public:
  TWinBackground() = default;
  TWinBackground(const TWinBackground&) = delete;
  TWinBackground& operator=(const TWinBackground&) = delete;
  ~TWinBackground();

  // The old brush goes; a new one comes where the rule above allows it.
  void Update(const TKovaControl& AControl, HWND AHandle);
  void Delete();
  HBRUSH Brush() const { return FBrush; }
  // The brush while the control paints its own background (a colour other
  // than 0, not transparent, not its parent's background); 0 otherwise, also
  // when the control changed since the brush was made.
  HBRUSH PaintingBrush(const TKovaControl& AControl) const;
  // Fills the rectangle when there is a brush; false when there is none.
  bool Fill(HDC ADC, const RECT& ARect) const;
  // WM_ERASEBKGND: true (answer 1) without erasing where the control paints
  // no background of its own, and after filling the client area with the
  // brush; false (the default processing follows) where a brush is missing.
  bool Erase(const TKovaControl& AControl, HWND AHandle, HDC ADC) const;
  // WM_PAINT: fills the area to paint where the control paints its own
  // background, then APaintMore draws on it. WM_PRINTCLIENT: the same on
  // APrinting, over the whole client area.
  void Paint(const TKovaControl& AControl, HWND AHandle, const std::function<void(HDC)>& APaintMore = {},
             HDC APrinting = nullptr) const;

private:
  HBRUSH FBrush = nullptr;
};
// Sets a control's creating flag for its lifetime; it is cleared on every way
// out, an exception included.
class TWinCreating {
public:
  explicit TWinCreating(bool& ACreating);
  ~TWinCreating();
  TWinCreating(const TWinCreating&) = delete;
  TWinCreating& operator=(const TWinCreating&) = delete;

private:
  bool& FCreating;
};

// The window procedures that subclassing replaced, one map per procedure put
// in front of them. The previous procedure gets every message the control
// leaves, up to the window's last (WM_NCDESTROY); then the entry goes, so a
// handle the system hands out again can be subclassed anew.
class TWinSubclasses {
public:
  // Puts AProcedure in front of the window's own; raises when the window is
  // held already.
  void Subclass(HWND AHandle, WNDPROC AProcedure);
  // The previous procedure's answer; DefWindowProcW for a window not held.
  LRESULT CallPrevious(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  // The previous procedure; DefWindowProcW for a window not held.
  WNDPROC Previous(HWND AHandle) const;
  bool Holds(HWND AHandle) const;

private:
  std::map<HWND, WNDPROC> FPrevious;
};
#endif

class TWinControlHelper {
public:
  TWinControlHelper() = delete;

  // The character after the first single "&" that is not the last character,
  // a-z raised to A-Z; "&&" is a literal ampersand. 0 when there is none.
  static char16_t ExtractAcceleratorKey(const std::string& ACaption);

#ifdef _WIN32
  // Redrawing off at the outermost BeginUpdate, and on again at the
  // outermost EndUpdate, which paints the window and its children at once
  // (a layout puts its tree on the screen in one copy). 0 does nothing.
  static void BeginUpdate(HWND AHandle);
  static void EndUpdate(HWND AHandle);
  // Draws the window and its shown descendants off the screen (WM_ERASEBKGND,
  // then WM_PRINTCLIENT; parents first, children from the bottom of the Z
  // order up, each within its window region), copies the picture to the
  // window at once and leaves none of them waiting for a paint, so that no
  // frame shows part of the tree painted. Windows of classes that cannot draw
  // on a DC they are handed keep their pixels and paint themselves, with
  // their descendants. Nothing for a window that is not shown, also while
  // its drawing is held.
  static void PaintTree(HWND AHandle);

  // A child of Parent's window, placed from the helper in pixels, with the
  // font applied. Nil Parent: nothing, 0. Raises "WinControlHelper:
  // CreateWindowEx failed for %s" (class name) when no window is made, for
  // instance a WS_CHILD window under a parent that has no window yet; the
  // parent's redrawing is resumed in every case. The caller stores its
  // control (StoreControl) and subclasses the window if it needs to.
  static HWND CreateWindowEx(const std::string& AClassName, const std::string& ACaption, DWORD AStyle,
                             const TCoordinatesHelper& AHelper, IKovaParentable* AParent, TWinFont* AFont,
                             DWORD AExStyle = 0);

  // The window's object, as StoreControl left it; nil for none.
  static void StoreControl(HWND AHandle, TCoreObject* AControl);
  static TCoreObject* ControlFromHandle(HWND AHandle);

  // Moves and sizes the window from the helper in pixels (not clamped), without
  // changing Z order or activation, and invalidates it.
  static void Position(HWND AHandle, const TCoordinatesHelper& AHelper);
  // Shows or hides the window; inside an update bracket, when EndUpdate comes.
  static void ApplyVisibility(HWND AHandle, bool AVisible);

  // Moves Child's window under Parent's; nothing when either has no window
  // (a child without one makes it in the right place later). Raises for nil.
  static void AttachChild(IKovaParentable* AParent, IKovaChildable* AChild);
  // Makes Child's window parentless; nothing when it has none. Raises for nil.
  static void DetachChild(IKovaChildable* AChild);

  // The window behind the object, 0 when it has none or is no back end.
  static HWND GetNativeHandleFromInterface(const IKovaParentable* AInterface);
  static HWND GetNativeHandleFromInterface(const IKovaChildable* AInterface);
  // The window AControl's window belongs in: its parent's, or, through
  // layouts, the nearest native container's; 0 when there is none yet.
  static HWND FindNativeParentHandle(TKovaControl* AControl);

  // Whole texts; "" for a 0 handle. SetCaption and SetControlText do nothing
  // for a 0 handle.
  static std::string GetControlText(HWND AHandle);
  static void SetControlText(HWND AHandle, const std::string& AText);
  static std::string GetCaption(HWND AHandle);
  static void SetCaption(HWND AHandle, const std::string& ACaption);

  // Reflection: the control of ControlHandle gets the message under its
  // number plus 0xBC00; false (Message untouched) when the window has no
  // childable control.
  static bool DoControlMsg(HWND AControlHandle, TWinMessage& Message);
  // WM_COMMAND from a child (lParam) to its control; 0 when nobody took it,
  // as for menu commands (lParam 0).
  static LRESULT HandleParentWMCommand(WPARAM wParam, LPARAM lParam);
  static LRESULT HandleParentScroll(UINT AMsg, WPARAM wParam, LPARAM lParam);
  // The notifications of a container window's children: WM_COMMAND, the
  // scroll notifications WM_HSCROLL and WM_VSCROLL of a child window (a track
  // bar's), and the colour requests WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC,
  // which go to the child's control first (plus 0xBC00). A static child its
  // control does not colour gets a transparent text background over AFill
  // (when not 0). False for any other message, and for a scroll message
  // without a child window: the container's own scroll bars are its own.
  static bool HandleChildNotification(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam, HBRUSH AFill,
                                      LRESULT& AResult);
  // Every framework window procedure runs its body through this; see above.
  static LRESULT CallGuarded(WNDPROC ABody, HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

  // WM_PAINT: APaint draws on the window's paint DC (the area to paint
  // given); EndPaint follows also when it raises. WM_PRINTCLIENT: APaint
  // draws on APrinting, the whole client area given.
  static void PaintWindow(HWND AHandle, const std::function<void(HDC, const RECT&)>& APaint,
                          HDC APrinting = nullptr);
  // Fills the rectangle in the colour of AControl's nearest ancestor that has
  // one of its own, or in the system window colour when none has.
  static void FillInheritedBackground(const TKovaControl* AControl, HDC ADC, const RECT& ARect);
  // Fills the rectangle with AColor, or with the system window colour for 0.
  static void FillWithColor(HDC ADC, const RECT& ARect, TAlphaColor AColor);

  static TShiftState GetCurrentShiftState();
  // The red, green and blue bytes of the colour for GDI; alpha is ignored.
  static COLORREF ColorRefOf(TAlphaColor AColor);
  // True when the application's menu shortcuts took a key pressed with Ctrl
  // and without Alt, Tab aside; asking raises while no application is started.
  // The top window and every native control's window ask on a key-down
  // before anything else hears of it.
  static bool OfferCtrlAccelerator(uint16_t AKey, TShiftState Shift);
  // True when the key was consumed (Key is then 0) by the stage above
  // AControl. A key press may come back replaced.
  static bool OfferKeyToStage(TKovaControl* AControl, uint16_t& Key, TShiftState Shift, TKeyMessageType AMsgType);
  // A Ctrl+Tab key-down goes to the top window, which switches pages with it;
  // false (nothing sent) for any other message.
  static bool PassCtrlTabToTopWindow(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  // For controls that would keep Tab, Ctrl+Tab and Alt keys to themselves:
  // Ctrl+Tab, Alt+F4, Alt with a letter and every system character go to the
  // top window (and the direct parent), characters typed with Alt held are
  // dropped, and other system keys (Alt+1) and the rest go to DefWndProc.
  static LRESULT HandleCommonKeyboardMessages(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam,
                                              WNDPROC ADefWndProc);

  // The common-control classes (ICC_* bits) are there to be made, also
  // before the runtime set them up.
  static void EnsureCommonControlClasses(DWORD AClasses);
  // A window class of this module, once per process: nothing when the module
  // has it already. cbSize and hInstance are filled in here.
  static void RegisterWindowClass(WNDCLASSEXW AClass);
  // WM_ERASEBKGND of windows that show their colour behind what they hold:
  // the client area filled with AColor, or with the system's window colour
  // while AColor is 0. Answers 1. Their classes have no background brush, so
  // that the system has no other colour to show before this erase.
  static LRESULT EraseWithWindowColor(HWND AHandle, HDC ADC, TAlphaColor AColor);
  // The client area's width and height in points; 0 for a 0 handle.
  static KovaPoints ClientWidthInPoints(HWND AHandle);
  static KovaPoints ClientHeightInPoints(HWND AHandle);
  // AControl's native window of the class, in the nearest native ancestor's
  // window, placed from its bounds in pixels (at least 1 x 1), visible when
  // the control is, with the control stored in it. 0 when no ancestor has a
  // window yet. Raises AFailure when no window is made; 0 then when AFailure
  // is nil.
  static HWND CreateControlWindow(TKovaControl* AControl, const wchar_t* AClassName, const std::string& ACaption,
                                  DWORD AStyle, DWORD AExStyle, const char* AFailure);
  // WM_MOUSEMOVE and WM_MOUSELEAVE of a control's window: OnMouseEnter when
  // the pointer comes in (asking for the leave notice), OnMouseLeave when it
  // goes. Other messages do nothing. What a handler raises goes to the
  // application, so the window's own procedure still gets the message.
  static void TrackMouse(TKovaControl* AControl, bool& AMouseInControl, HWND AHandle, UINT AMsg);

  // Container windows. The class once per process: redrawn whole on resize,
  // arrow cursor, no class background (the control paints its own).
  static void RegisterContainerClass(const wchar_t* AClassName, WNDPROC AProcedure);
  // CreateControlWindow without caption or extended style; ACreating is set
  // meanwhile.
  static HWND CreateContainerWindow(TKovaControl* AControl, bool& ACreating, const wchar_t* AClassName,
                                    DWORD AStyle, const char* AFailure);
  // After AControl's parent changed from AOldParent: a new parent makes the
  // missing window, no parent destroys it.
  static void FollowParent(TKovaControl* AControl, TKovaControl* AOldParent);
  // For a container whose window has just come into being: every descendant
  // makes its window, parents before children, each in its native parent's.
  // One that has a window already, or no native parent (below a control that
  // makes none), is passed over; its children are not. What a creation raises
  // passes out; the windows made before it stay.
  static void CreateDescendantWindows(TKovaControl* AControl);
  // A container's children that own windows move their windows with them.
  static void AttachChildWindow(IKovaParentable* AParent, TKovaControl* AChild);
  static void DetachChildWindow(TKovaControl* AChild);

private:
  // The window is gone: its control and the helper forget it.
  static void ReleaseWindow(HWND AHandle);
#endif
};

}  // namespace Kova
