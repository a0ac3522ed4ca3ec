#pragma once
// TWinTheater: the theater on Windows. It owns the one top-level window of
// the class "KovaTheaterWnd" (WS_OVERLAPPEDWINDOW, made hidden at the system's
// default place and size) and makes Windows stages and content views. With
// the environment variable KOVA_REFUSE_THEATER_WINDOW set (not empty), making
// the window fails, as on a machine that has none to give.
//  - Keys: Ctrl shortcuts go to the Windows runtime's navigation first;
//    Ctrl+Tab and Ctrl+Shift+Tab switch pages of the first page control under
//    the active stage; Alt+F4 is the runtime's quit request and never becomes
//    WM_CLOSE; Alt with a letter is posted back as WM_APP and clicks the
//    button of that accelerator later; every Alt character is swallowed. The
//    rest goes to the active stage's key handlers; a key a handler sets to 0
//    is consumed.
//  - The active stage's window fills the client area after every size change
//    but a minimize. While the frame is dragged, drawing is suspended and the
//    stage does not paint; one full redraw follows, of the frame, the menu
//    bar and every child window.
//  - SetBounds keeps the window inside the work area of its monitor: a window
//    too large for it shrinks, keeping its shape, and one partly off it moves in.
//  - The user cannot size the client area below MinClientWidth x MinClientHeight.
//  - Closing the window only hides it while the runtime runs in background
//    with its notification-area icon. Otherwise the active stage processes the
//    close, the loop is told to quit and the window goes; the theater, its
//    stages and their controls forget their windows then.
//  - A borderless window maximizes over the whole monitor and goes back to
//    where it was on restore.
//  - The session's end and the application's activation or leaving, come
//    while a busy step only repaints, are told once the step is over.
//  - Screenshots of the client area are PNG files in "Screenshots" under the
//    documents folder (ScreenshotFileName). Encoding and writing errors pass
//    on to the caller; an earlier file of the same name survives a failed write.
// Main thread only. The window and the theater are Win32 only.
#include <cstdint>
#include <functional>
#include <string>

#include "Kova.View.Theater.h"

#ifdef _WIN32
#include "Kova.View.Win.ControlHelper.h"
#endif

namespace Kova {

// "<identifier>_<time>.png", or "screenshot_<time>.png" without an
// identifier; the time is the clock's UTC time as "yyyy-mm-ddThh-nn-ss-zzzZ".
std::string ScreenshotFileName(const std::string& AIdentifier);
// The 32-bit bitmap (top row first) as a PNG file of that name, replacing
// one of the same name; answers its path.
std::string SaveScreenshot(const std::string& AIdentifier, const uint8_t* APixels, int AWidth, int AHeight);

#ifdef _WIN32
class TKovaPageControl;

class TWinTheater : public TTheater, public TWinNativeWindow {
public:
  using TTheater::TTheater;

  // The class of the main window, which another instance looks for.
  static constexpr char DefaultWindowClassName[] = "KovaTheaterWnd";
  virtual std::string GetWindowClassName() const;
  TKovaStage* CreateStageInstance() override;
  TKovaView* CreateContentViewInstance() override;
  void SetActiveStage(TKovaStage* Value) override;
  void SetCaption(const std::string& Value) override;
  void SetWindowState(TWindowState Value) override;
  void SetVisible(bool Value) override;
  void Activate() override;
  // The whole window, frame included, in screen points; at least 1 x 1 pixels,
  // at most the monitor's work area.
  void SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight) override;
  void SetPosition(KovaPoints ALeading, KovaPoints ATop) override;
  void* GetNativeWindowHandle() const override;
  KovaPoints ClientWidth() const override;
  KovaPoints ClientHeight() const override;
  // False without a window, with an empty client area or when a drawing step fails.
  bool TakeScreenshot(const std::string& AIdentifier, const std::string& ADescription) override;
  // Paints the window and its children where they wait for it, through their
  // paint messages alone; the learner's input stays queued for the loop.
  void RepaintWhileBusy() override;
  // Inside RepaintWhileBusy's look at the queue (which lets messages sent
  // from elsewhere in), AProc is posted to the loop.
  void RunWhenNotBusy(std::function<void()> AProc) override;
  // Every key and mouse message of the thread's queue, the frame's too; an
  // Alt+F4 among them is posted to the loop as the runtime's quit request.
  void DropQueuedInput() override;

  void BeginUpdate();
  void EndUpdate();
  void ResizeActiveStage();
  // The window's bounds in pixels shrunk (keeping its shape) and moved into
  // the work area of the monitor they lie most on.
  static RECT FitIntoWorkArea(const RECT& ABounds);
  void ApplyBorderlessMaximize();
  bool ProcessAcceleratorKey(uint16_t AKey);
  bool ProcessTabNavigation(bool AForward);
  // Depth first, AControl before its children.
  static TKovaPageControl* FindPageControlRecursive(TKovaControl* AControl);
  void RegisterWindowClass();
  static LRESULT CALLBACK WndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

protected:
  // The window is made here, once the whole object stands.
  void AfterConstruction() override;
  void BeforeDestruction() override;

private:
  static LRESULT WndBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT AMsg, WPARAM wParam, LPARAM lParam);
  // True when the key was consumed.
  bool HandleKeyDown(WPARAM wParam);
  bool HandleSysKeyDown(WPARAM wParam);
  // WM_GETMINMAXINFO: the smallest frame around the minimum client area.
  void ApplyMinimumSize(MINMAXINFO& AInfo) const;
  LRESULT HandleClose(WPARAM wParam, LPARAM lParam);
  // Counts one message of a burst (a new one after a second of quiet) for the log.
  void TrackBurst(uint64_t& AStart, int& ACount, const char* AMessageName);

  bool FIsInSizeMove = false;
  // Inside RepaintWhileBusy.
  bool FRepaintingWhileBusy = false;
  RECT FNormalBounds{};
  uint64_t FBurstEraseStart = 0;
  int FBurstEraseCount = 0;
  uint64_t FBurstPaintStart = 0;
  int FBurstPaintCount = 0;
};
#endif

}  // namespace Kova
