// The Windows runtime's start-up on the real message loop: the 10 ms tick
// makes the main window, and a quit request ends Run.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.h"
#include "Kova.View.Win.Theater.h"
#include "TempFolder.h"

namespace Kova {
namespace {

TEST(WinRuntime, TheFirstTickMakesTheCaptionedMainWindowAndAQuitRequestEndsRun) {
  Testing::TTempFolder support;
  TWinRuntime* runtime = TKovaRuntime::Start<TWinRuntime>();
  runtime->AppName = "Pellu";
  runtime->AppVersion = 142;
  Storage().SetAppSupportPath(support.Path(), false);
  // Declared outside the callback, which fills them by reference, so they can still be checked
  // once Run has returned.
  HWND window = nullptr;
  std::wstring caption;
  // Starts at a phase other than the expected rpRunning, so the check below fails if the callback
  // never runs.
  TRuntimePhase readyPhase = rpCreated;
  runtime->OnTheaterReady = [&](TKovaRuntime* r) {
    auto* theater = dynamic_cast<TWinTheater*>(r->GetTheater());
    ASSERT_NE(theater, nullptr);
    window = reinterpret_cast<HWND>(theater->GetNativeWindowHandle());
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    caption = text;
    readyPhase = r->Phase();
    r->RequestQuit();
  };
  runtime->Run();
  EXPECT_TRUE(runtime->GetIsWindows());
  EXPECT_EQ(runtime->PlatformName(), "Windows");
  EXPECT_EQ(readyPhase, rpRunning);
  EXPECT_TRUE(IsWindow(window));
  // wchar_t is 16 bits on Windows, so copying unit by unit keeps the UTF-16 text; "Pellu" and 142
  // give "Pellu 142".
  EXPECT_EQ(Utf16ToUtf8(std::u16string(caption.begin(), caption.end())), "Pellu 142");
  EXPECT_TRUE(runtime->ShouldTerminate());
  runtime->Free();
  // Uses the saved handle, as the runtime can't be asked after Free; the window outlasts Run but
  // not the runtime.
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace Kova
