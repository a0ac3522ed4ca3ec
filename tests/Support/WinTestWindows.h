#pragma once
// Native windows for the tests of the Win32 back ends, and a keeper of the
// process-wide scale factors those tests change. TTestNativeControl is
// a control with a window as the Windows back ends have one: its window is
// made through the native-window helper (a top-level container, or a child of
// its parent control's window), its object sits in the window's user data,
// its child windows follow the control tree (attach and detach), it records
// the reflected messages it gets, and it destroys its window when freed.
// Container windows run the test container procedure below; child windows are
// subclassed with it. It reflects notifications through the helper as every
// framework container does, and runs guarded as a framework procedure.
// Pixels are read back from the screen, where Wine draws what the windows
// painted (PrintWindow does not show child windows there).
// Win32 only.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"

#include "Kova.View.Control.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova::Testing {

constexpr wchar_t kTestContainerClass[] = L"KovaTestContainer";

// The window property in which a subclassed window keeps its own procedure.
constexpr wchar_t kOrigWndProcProperty[] = L"OrigWndProc";

inline LRESULT TestContainerBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  switch (AMsg) {
    case WM_COMMAND:
      answer = TWinControlHelper::HandleParentWMCommand(wParam, lParam);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      answer = TWinControlHelper::HandleParentScroll(AMsg, wParam, lParam);
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // The child's control answers first, as in every framework container.
      TWinControlHelper::HandleChildNotification(AHandle, AMsg, wParam, lParam, nullptr, answer);
      return answer;
  }
  if (answer != 0) return answer;
  if (auto previous = reinterpret_cast<WNDPROC>(GetPropW(AHandle, kOrigWndProcProperty)))
    return CallWindowProcW(previous, AHandle, AMsg, wParam, lParam);
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

inline LRESULT CALLBACK TestContainerWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  return TWinControlHelper::CallGuarded(TestContainerBody, AHandle, AMsg, wParam, lParam);
}

// A window class of this module with the procedure; once per name.
inline void RegisterTestClass(const wchar_t* AName, WNDPROC AProcedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), AName, &windowClass)) return;
  windowClass.lpfnWndProc = AProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = AName;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassExW(&windowClass);
}

inline void RegisterTestContainerClass() {
  RegisterTestClass(kTestContainerClass, TestContainerWndProc);
}

// Puts a procedure in front of the window's own, which stays in the helper's
// kOrigWndProcProperty.
inline void Subclass(HWND AHandle, WNDPROC AProcedure) {
  SetPropW(AHandle, kOrigWndProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(AHandle, GWLP_WNDPROC)));
  SetWindowLongPtrW(AHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AProcedure));
}

// The window's own procedure, as Subclass kept it.
inline WNDPROC OriginalProcedure(HWND AHandle) {
  return reinterpret_cast<WNDPROC>(GetPropW(AHandle, kOrigWndProcProperty));
}

// Drops the quit messages a destroyed theater window posts, before the
// message pump of a later test takes one for the end of the program.
inline void DropQuitMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// Runs this thread's messages for a while, so windows paint and the X server
// catches up.
inline void PumpMessages(int AMilliseconds = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds);
  do {
    TApplication::Instance().ProcessMessages();
    if (AMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
}

// AKey typed on the keyboard (SendInput), AModifiers held meanwhile, after
// AWindow was brought to the foreground: the key reaches whichever window of
// AWindow's thread has the keyboard focus, as a learner's key would. With
// AFocus, AWindow takes the focus first. The calling thread shares AWindow's
// input meanwhile, which lets it do both also when AWindow is another
// process's.
inline void TypeOnKeyboard(HWND AWindow, WORD AKey, std::initializer_list<WORD> AModifiers = {},
                           bool AFocus = false) {
  const DWORD self = GetCurrentThreadId();
  const DWORD target = GetWindowThreadProcessId(AWindow, nullptr);
  const bool attached = target != self && AttachThreadInput(self, target, TRUE);
  SetForegroundWindow(AWindow);
  if (AFocus) SetFocus(AWindow);
  std::vector<INPUT> inputs;
  const auto press = [&](WORD AVirtualKey, DWORD AFlags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = AVirtualKey;
    input.ki.dwFlags = AFlags;
    inputs.push_back(input);
  };
  for (WORD modifier : AModifiers) press(modifier, 0);
  press(AKey, 0);
  press(AKey, KEYEVENTF_KEYUP);
  for (WORD modifier : AModifiers) press(modifier, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (attached) AttachThreadInput(self, target, FALSE);
}

// The text on the clipboard; "(none)" when it holds no text.
inline std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "(not opened)";
  std::string text = "(none)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = FromWide(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// The window's client area as drawn in it, 0xRRGGBB a pixel, top row first;
// Frame takes the whole window from the screen, frame and menu bar included.
class TCapture {
public:
  explicit TCapture(HWND AHandle) {
    RECT client{};
    GetClientRect(AHandle, &client);
    HDC window = GetDC(AHandle);
    Copy(window, 0, 0, client.right, client.bottom);
    ReleaseDC(AHandle, window);
  }
  static TCapture Frame(HWND AHandle) {
    RECT frame{};
    GetWindowRect(AHandle, &frame);
    HDC screen = GetDC(nullptr);
    TCapture shot(screen, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    ReleaseDC(nullptr, screen);
    return shot;
  }

  // Keeps the picture as a BMP file (for a person to look at).
  void Save(const std::string& APath) const {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{sizeof(info), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const size_t bytes = Pixels.size() * sizeof(uint32_t);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + bytes);
    std::string data(reinterpret_cast<const char*>(&file), sizeof(file));
    data.append(reinterpret_cast<const char*>(&info), sizeof(info));
    data.append(reinterpret_cast<const char*>(Pixels.data()), bytes);
    std::ofstream(APath, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }

  // As 0xRRGGBB.
  uint32_t Rgb(int X, int Y) const {
    return Pixels.at(static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X));
  }
  // As a COLORREF (0x00BBGGRR).
  COLORREF At(int X, int Y) const {
    const uint32_t pixel = Rgb(X, Y);
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }

  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;

private:
  TCapture(HDC ASource, int ALeft, int ATop, int AWidth, int AHeight) { Copy(ASource, ALeft, ATop, AWidth, AHeight); }

  void Copy(HDC ASource, int ALeft, int ATop, int AWidth, int AHeight) {
    Width = AWidth;
    Height = AHeight;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(info.bmiHeader), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Pixels.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    HDC memory = CreateCompatibleDC(ASource);
    HBITMAP bitmap = CreateCompatibleBitmap(ASource, Width, Height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, Width, Height, ASource, ALeft, ATop, SRCCOPY);
    SelectObject(memory, previous);
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(Height), Pixels.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& pixel : Pixels) pixel &= 0xFFFFFF;
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
};

// The process-wide factors as they were when it was made, put back when it
// goes, also when a test stops at a failed assertion.
class TKeptScaleFactors {
public:
  TKeptScaleFactors() = default;
  TKeptScaleFactors(const TKeptScaleFactors&) = delete;
  TKeptScaleFactors& operator=(const TKeptScaleFactors&) = delete;
  ~TKeptScaleFactors() {
    ScaleFactor = FScale;
    BitmapScale = FBitmapScale;
    ZoomFactor = FZoom;
  }

private:
  double FScale = ScaleFactor;
  float FBitmapScale = BitmapScale;
  double FZoom = ZoomFactor;
};

class TTestNativeControl : public TKovaControl,
                           public IKovaParentable,
                           public IKovaChildable,
                           public TWinNativeWindow {
public:
  using TKovaControl::TKovaControl;

  // A top-level container window of 300 x 200 pixels.
  HWND CreateTopLevel(bool AVisible) {
    RegisterTestContainerClass();
    FHandle = CreateWindowExW(0, kTestContainerClass, L"Kova test", WS_OVERLAPPEDWINDOW | (AVisible ? WS_VISIBLE : 0),
                              0, 0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    TWinControlHelper::StoreControl(FHandle, this);
    return FHandle;
  }

  // A child window of the class in the window of the parent control.
  HWND CreateChild(const std::string& AClass, DWORD AStyle, TWinFont* AFont = nullptr) {
    FHandle = TWinControlHelper::CreateWindowEx(AClass, "", AStyle, CoordinatesHelper(),
                                                dynamic_cast<IKovaParentable*>(Parent()), AFont);
    TWinControlHelper::StoreControl(FHandle, this);
    const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(FHandle, GWLP_WNDPROC));
    if (procedure != TestContainerWndProc) Subclass(FHandle, TestContainerWndProc);
    return FHandle;
  }

  void DoAddChild(TKovaControl* AChild) override {
    TKovaControl::DoAddChild(AChild);
    TWinControlHelper::AttachChildWindow(this, AChild);
  }
  void DoRemoveChild(TKovaControl* AChild) override {
    TKovaControl::DoRemoveChild(AChild);
    TWinControlHelper::DetachChildWindow(AChild);
  }

  void Dispatch(TWinMessage& Message) override {
    Received.push_back(Message);
    Message.Result = ReflectedResult;
  }

  std::vector<TWinMessage> Received;
  LRESULT ReflectedResult = 42;

protected:
  void BeforeDestruction() override {
    if (FHandle) DestroyWindow(FHandle);
    TKovaControl::BeforeDestruction();
  }
};

// A parent whose window handle is out of date: the system refuses to make a
// child window in it. Forget it before it goes.
class TStaleParent : public TTestNativeControl {
public:
  using TTestNativeControl::TTestNativeControl;
  // A hidden top-level window, destroyed at once.
  void MakeStale() {
    const HWND handle = CreateTopLevel(false);
    DestroyWindow(handle);
    FHandle = handle;
  }
  void Forget() { FHandle = nullptr; }
};

}  // namespace Kova::Testing
