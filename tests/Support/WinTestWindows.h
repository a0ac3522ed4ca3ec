#pragma once
// Native windows for the tests of the Win32 back ends, and a keeper of the
// process-wide scale factors those tests change. TTestNativeControl is
// a control with a window as the Windows back ends have one: its window is
// made through the native-window helper (a top-level container, or a child of
// its parent control's window), its object sits in the window's user data,
// its child windows follow the control tree (attach and detach), it records
// the reflected messages it gets, and it destroys its window when freed.
// Container windows run the helper's container procedure; child windows are
// subclassed with it, so every window here ends through a framework procedure.
// Win32 only.
#include <string>
#include <vector>

#include "Kova.View.Control.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova::Testing {

constexpr wchar_t kTestContainerClass[] = L"KovaTestContainer";
// The window property in which a subclassed window keeps its own procedure.
constexpr wchar_t kOrigWndProcProperty[] = L"OrigWndProc";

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
  RegisterTestClass(kTestContainerClass, TWinControlHelper::ContainerWndProc);
}

// Puts a procedure in front of the window's own, which stays in "OrigWndProc".
inline void Subclass(HWND AHandle, WNDPROC AProcedure) {
  SetPropW(AHandle, kOrigWndProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(AHandle, GWLP_WNDPROC)));
  SetWindowLongPtrW(AHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AProcedure));
}

// The window's own procedure, as Subclass kept it.
inline WNDPROC OriginalProcedure(HWND AHandle) {
  return reinterpret_cast<WNDPROC>(GetPropW(AHandle, kOrigWndProcProperty));
}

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
    if (procedure != TWinControlHelper::ContainerWndProc) Subclass(FHandle, TWinControlHelper::ContainerWndProc);
    return FHandle;
  }

  void DoAddChild(TKovaControl* AChild) override {
    TKovaControl::DoAddChild(AChild);
    if (auto* child = dynamic_cast<IKovaChildable*>(AChild)) TWinControlHelper::AttachChild(this, child);
  }
  void DoRemoveChild(TKovaControl* AChild) override {
    TKovaControl::DoRemoveChild(AChild);
    if (auto* child = dynamic_cast<IKovaChildable*>(AChild)) TWinControlHelper::DetachChild(child);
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

}  // namespace Kova::Testing
