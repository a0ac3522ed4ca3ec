// The Windows runtime with real windows: what making it readies, and its hook
// on the main window (menu commands, the notification-area icon, activation
// requests, closing in background mode), also after a failed start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Platform.Windows.h"

#include <commctrl.h>

#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Dev.Win.Debugger.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.h"
#include "Kova.View.Win.Theater.h"
#include "MessageBoxes.h"
#include "TempFolder.h"
#include "WinProductScreens.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::PumpMessages;

// ---- Making the runtime ----

// Puts a recorder in this executable's import of InitCommonControlsEx while it
// exists; the recorder passes every call on.
class TCommonControlsSpy {
public:
  TCommonControlsSpy() : FSlot(FindImport("comctl32.dll", "InitCommonControlsEx")) {
    if (!FSlot) return;
    Original = reinterpret_cast<TInit>(*FSlot);
    Write(reinterpret_cast<ULONG_PTR>(&Record));
    Calls = 0;
  }
  ~TCommonControlsSpy() {
    if (FSlot) Write(reinterpret_cast<ULONG_PTR>(Original));
  }
  bool Installed() const { return FSlot != nullptr; }

  static inline int Calls = 0;
  static inline INITCOMMONCONTROLSEX Seen{};

private:
  using TInit = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  static inline TInit Original = nullptr;

  static BOOL WINAPI Record(const INITCOMMONCONTROLSEX* AControls) {
    ++Calls;
    Seen = *AControls;
    return Original(AControls);
  }

  // The address slot of an imported function, nil when it is not imported by name.
  static ULONG_PTR* FindImport(const char* ALibrary, const char* AFunction) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name;
         ++library) {
      if (_stricmp(reinterpret_cast<const char*>(base + library->Name), ALibrary) != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(name->Name), AFunction) == 0) return &slots->u1.Function;
      }
    }
    return nullptr;
  }

  void Write(ULONG_PTR AValue) {
    DWORD protection = 0;
    VirtualProtect(FSlot, sizeof(*FSlot), PAGE_READWRITE, &protection);
    *FSlot = AValue;
    VirtualProtect(FSlot, sizeof(*FSlot), protection, &protection);
  }

  ULONG_PTR* FSlot;
};

TEST(WinRuntimeConstruction, ReadiesCommonControlsTheDebuggerTheScaleAndTheHotkeyWindow) {
  const Testing::TKeptScaleFactors kept;
  ScaleFactor = 1.0;
  DevLogger->PlatformDebugger.reset();
  TCommonControlsSpy spy;
  ASSERT_TRUE(spy.Installed());
  TWinRuntime* runtime = TKovaRuntime::Start<TWinRuntime>();
  EXPECT_EQ(TCommonControlsSpy::Calls, 1);
  EXPECT_EQ(TCommonControlsSpy::Seen.dwSize, 8u);
  EXPECT_EQ(TCommonControlsSpy::Seen.dwICC, 0x40FFu);
  EXPECT_EQ(ScaleFactor, 0.6);  // 96 DPI
  const auto* debugger = dynamic_cast<TWinPlatformDebugger*>(DevLogger->PlatformDebugger.get());
  ASSERT_NE(debugger, nullptr);
  EXPECT_EQ(debugger->Logger(), DevLogger);
  auto* hotkeys = dynamic_cast<TWinHotkeyManager*>(runtime->GlobalHotkeys());
  ASSERT_NE(hotkeys, nullptr);
  const auto hotkeyWindow = static_cast<HWND>(hotkeys->MessageWindow());
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"KovaHotkeyMessageWindow", nullptr), hotkeyWindow);
  runtime->Free();
  EXPECT_FALSE(IsWindow(hotkeyWindow));
}

// ---- The hook ----

using Testing::FailPlay;
using Testing::TDeveloperScreen;
using Testing::THomeScreen;
using Testing::TPlayScreen;
using Testing::TStatsScreen;

// The messages that pass the hook on to the theater's own procedure.
std::vector<UINT> gPassedOn;
WNDPROC gTheaterProcedure = nullptr;

LRESULT CALLBACK TheaterSpy(HWND AWindow, UINT AMessage, WPARAM wParam, LPARAM lParam) {
  if (AMessage == WM_CLOSE || AMessage == WM_COMMAND || AMessage == WM_COPYDATA ||
      AMessage == TWinTrayIcon::CallbackMessage || AMessage == WM_NCDESTROY)
    gPassedOn.push_back(AMessage);
  return CallWindowProcW(gTheaterProcedure, AWindow, AMessage, wParam, lParam);
}

// A product runtime: the four destinations when asked for (showing "play"
// first), the icon's requests recorded, and the theater's own procedure
// behind a spy, under the hook.
class TProductRuntime : public TWinRuntime {
public:
  using TWinRuntime::ApplyBackgroundSettings;
  using TWinRuntime::CreateTheater;

  bool WithDestinations = false;
  int Terminations = 0;
  std::vector<std::string> Requests;
  // Menu commands posted to the main window once the start-up tick is over.
  std::vector<uint16_t> CommandsAfterStartup;

  void Terminate() override {
    ++Terminations;
    TWinRuntime::Terminate();
  }
  void HandleTrayPauseAllRequested() override { Requests.push_back("pause all"); }
  void HandleTrayResumeAllRequested() override { Requests.push_back("resume all"); }
  void HandleTrayOpenLogFolderRequested() override { Requests.push_back("open log folder"); }

protected:
  TTheater* CreateTheaterInstance() override {
    TTheater* theater = TWinRuntime::CreateTheaterInstance();
    const auto window = static_cast<HWND>(theater->GetNativeWindowHandle());
    gTheaterProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TheaterSpy)));
    return theater;
  }
  void PrepareServices() override {
    if (!WithDestinations) return;
    GetNavigation()->AddDestinations({{"home", "Home", "", ScreenClassOf<THomeScreen>()},
                                      {"play", "Play", "", ScreenClassOf<TPlayScreen>()},
                                      {"stats", "Stats", "", ScreenClassOf<TStatsScreen>()},
                                      {"developer", "Developer", "", ScreenClassOf<TDeveloperScreen>()}});
    GetNavigation()->InitialDestinationId = "play";
  }
  void ExecuteStartup() override {
    try {
      TWinRuntime::ExecuteStartup();
    } catch (...) {
      PostCommands();
      throw;
    }
    PostCommands();
  }

private:
  void PostCommands() {
    const auto window = static_cast<HWND>(GetTheater()->GetNativeWindowHandle());
    for (const uint16_t command : CommandsAfterStartup) PostMessageW(window, WM_COMMAND, command, 0);
  }
};

class WinRuntimeHook : public testing::Test {
protected:
  ~WinRuntimeHook() override {
    if (runtime) Stop();
    FailPlay() = false;
  }

  // A runtime named "Pellu" with these settings, not yet running.
  TProductRuntime* NewRuntime(bool ADestinations, bool ABackground, bool AIcon) {
    runtime = TKovaRuntime::Start<TProductRuntime>();
    runtime->AppName = "Pellu";
    runtime->AppVersion = 142;
    Storage().SetAppSupportPath(support.Path(), false);
    runtime->WithDestinations = ADestinations;
    runtime->SetRunInBackground(ABackground);
    runtime->SetShowInStatusArea(AIcon);
    gPassedOn.clear();
    return runtime;
  }
  // The start-up's theater part, without the message loop: the main window,
  // the first destination, the background settings, the running phase.
  void StartUp(bool ADestinations, bool ABackground, bool AIcon) {
    NewRuntime(ADestinations, ABackground, AIcon)->CreateTheater();
  }
  void Stop() {
    if (runtime) runtime->Free();
    runtime = nullptr;
    TApplication& app = TApplication::Instance();
    if (app.Terminated()) app.Run();  // takes the request back
    Testing::DropQuitMessages();
  }

  HWND Window() const { return static_cast<HWND>(runtime->GetTheater()->GetNativeWindowHandle()); }
  LRESULT Send(UINT AMessage, WPARAM wParam, LPARAM lParam) { return SendMessageW(Window(), AMessage, wParam, lParam); }
  static int PassedOn(UINT AMessage) {
    int count = 0;
    for (const UINT message : gPassedOn) count += message == AMessage;
    return count;
  }

  Testing::TTempFolder support;
  TProductRuntime* runtime = nullptr;
};

TEST_F(WinRuntimeHook, PostedMenuCommandsReachTheNavigationAndOthersTheTheater) {
  StartUp(true, false, false);
  TKovaNavigationManager* nav = runtime->GetNavigation();
  ASSERT_EQ(nav->ActiveDestination()->Id(), "home");
  PostMessageW(Window(), WM_COMMAND, 1009, 0);  // Go > Stats
  PumpMessages();
  EXPECT_EQ(nav->ActiveDestination()->Id(), "stats");
  EXPECT_EQ(PassedOn(WM_COMMAND), 0);
  // Neither the menu's nor an icon's (there is none): the theater's.
  for (const WPARAM command : {4242, 105}) Send(WM_COMMAND, command, 0);
  EXPECT_EQ(PassedOn(WM_COMMAND), 2);
  EXPECT_EQ(runtime->Terminations, 0);
}

// A failed first display of "play" ends the start-up before the background
// settings are applied; the menu still works: File > Exit quits, Go >
// Developer shows the developer destination.
TEST_F(WinRuntimeHook, TheMenuWorksAlsoWhenTheFirstDisplayOfPlayFails) {
  for (const bool failPlay : {false, true}) {
    SCOPED_TRACE(failPlay ? "play fails" : "play shows");
    FailPlay() = failPlay;
    Testing::TMessageBoxes boxes;
    NewRuntime(true, false, false);
    const uint16_t destination = failPlay ? 1010 : 1009;
    runtime->CommandsAfterStartup = {destination, 1000};
    {
      // Ends the loop if File > Exit never arrives.
      std::mutex lock;
      std::condition_variable done;
      bool ran = false;
      std::thread deadline([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!done.wait_for(guard, std::chrono::seconds(15), [&] { return ran; })) TApplication::Instance().Terminate();
      });
      runtime->Run();
      {
        std::lock_guard<std::mutex> guard(lock);
        ran = true;
      }
      done.notify_all();
      deadline.join();
    }
    EXPECT_EQ(runtime->Terminations, 1);
    EXPECT_TRUE(runtime->ShouldTerminate());
    EXPECT_EQ(runtime->GetNavigation()->ActiveDestination()->Id(), failPlay ? "developer" : "stats");
    const std::vector<std::string> texts = boxes.Texts();
    EXPECT_EQ(!texts.empty() && texts.front() == "Startup Error\r\n\r\nDatabase failed to load", failPlay);
    Stop();
  }
}

TEST_F(WinRuntimeHook, AnActivationRequestShowsTheHiddenTheaterAndIsAnswered1) {
  StartUp(false, false, false);
  TTheater* theater = runtime->GetTheater();
  theater->Hide();
  ASSERT_FALSE(IsWindowVisible(Window()));

  // Not a request: passed on, nothing shown.
  COPYDATASTRUCT other{42, 0, nullptr};
  Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
  Send(WM_COPYDATA, 0, 0);
  EXPECT_EQ(PassedOn(WM_COPYDATA), 2);
  EXPECT_FALSE(IsWindowVisible(Window()));

  wchar_t text[] = L"ACTIVATE";
  COPYDATASTRUCT request{1124, 18, text};
  EXPECT_EQ(Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), 1);
  EXPECT_EQ(PassedOn(WM_COPYDATA), 2);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_TRUE(theater->Visible());
}

TEST_F(WinRuntimeHook, ClosingInBackgroundHidesToTheIconOrMinimizesUntilTheRuntimeTerminates) {
  struct TCase {
    const char* Name;
    bool Background;
    bool Icon;
    bool Terminating;
  };
  const TCase cases[] = {{"not in background", false, false, false},
                         {"in background without the icon", true, false, false},
                         {"in background with the icon", true, true, false},
                         {"in background, terminating", true, false, true},
                         {"in background with the icon, terminating", true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartUp(false, c.Background, c.Icon);
    runtime->GetTheater()->Show();
    PumpMessages(50);
    if (c.Terminating) runtime->Terminate();
    const HWND window = Window();
    Send(WM_CLOSE, 0, 0);
    PumpMessages(50);
    const bool intercepted = c.Background && !c.Terminating;
    EXPECT_EQ(PassedOn(WM_CLOSE), intercepted ? 0 : 1);
    // Passed on, the close ends the window.
    EXPECT_EQ(IsWindow(window) != 0, intercepted);
    if (intercepted) {
      EXPECT_EQ(IsIconic(window) != 0, !c.Icon);
      EXPECT_EQ(IsWindowVisible(window) != 0, !c.Icon);
      EXPECT_EQ(runtime->GetTheater()->Visible(), !c.Icon);
    }
    Stop();
  }
}

TEST_F(WinRuntimeHook, TheIconGetsItsCallbackMessageAndItsMenuCommandsReachTheRuntime) {
  StartUp(true, true, true);
  TWinTrayIcon* icon = runtime->TrayIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->OwnerWindow(), Window());
  EXPECT_TRUE(icon->Visible());
  EXPECT_EQ(GetMenuItemCount(icon->Menu()), 6);  // every event connected before the first show
  runtime->UpdateStatusAreaTooltip("3 cards due");
  EXPECT_EQ(FromWide(icon->NotifyIconData().szTip), "3 cards due");

  runtime->GetTheater()->Hide();
  EXPECT_EQ(Send(TWinTrayIcon::CallbackMessage, 1, WM_LBUTTONUP), 0);
  EXPECT_TRUE(IsWindowVisible(Window()));
  for (const WPARAM command : {102, 103, 104}) Send(WM_COMMAND, command, 0);
  EXPECT_EQ(runtime->Requests, (std::vector<std::string>{"pause all", "resume all", "open log folder"}));
  Send(WM_COMMAND, 105, 0);  // Quit
  EXPECT_EQ(runtime->Terminations, 1);
  EXPECT_EQ(PassedOn(WM_COMMAND) + PassedOn(TWinTrayIcon::CallbackMessage), 0);

  // Switched off, the icon is hidden and kept; switched on, the same one shows again.
  runtime->SetShowInStatusArea(false);
  runtime->ApplyBackgroundSettings();
  EXPECT_EQ(runtime->TrayIcon(), icon);
  EXPECT_FALSE(icon->Visible());
  runtime->SetShowInStatusArea(true);
  runtime->ApplyBackgroundSettings();
  EXPECT_EQ(runtime->TrayIcon(), icon);
  EXPECT_TRUE(icon->Visible());
}

// The runtime unhooks the window before its owner tree frees the theater, so
// the window's end reaches the theater's own procedure.
TEST_F(WinRuntimeHook, TheWindowEndsThroughTheTheatersOwnProcedure) {
  StartUp(false, false, false);
  runtime->Free();
  runtime = nullptr;
  EXPECT_EQ(PassedOn(WM_NCDESTROY), 1);
  Stop();
}

}  // namespace
}  // namespace Kova
