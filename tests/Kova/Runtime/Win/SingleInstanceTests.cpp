// The single-instance check and the activation of the first instance, with a
// second process of this executable as the second instance.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.h"
#include "Kova.View.Theater.h"
#include "PumpUntil.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

// Set for the child process: the application name it runs under.
constexpr char kSecondInstanceVariable[] = "KOVA_SECOND_INSTANCE";

// A Windows runtime of that name whose start-up has made the main window.
class TInstanceRuntime : public TWinRuntime {
public:
  using TWinRuntime::CreateTheater;
};

class SingleInstance : public testing::Test {
protected:
  void Start(const std::string& AAppName) {
    runtime = TKovaRuntime::Start<TInstanceRuntime>();
    runtime->AppName = AAppName;
    runtime->AppVersion = 142;
    Storage().SetAppSupportPath(support.Path(), false);
  }
  ~SingleInstance() override {
    if (runtime) runtime->Free();
    Testing::DropQuitMessages();
  }

  // The first instance: it holds the mutex and has its main window.
  HWND StartFirst(const std::string& AAppName) {
    Start(AAppName);
    EXPECT_FALSE(runtime->CheckForExistingInstance());
    runtime->CreateTheater();
    return static_cast<HWND>(runtime->GetTheater()->GetNativeWindowHandle());
  }

  // Whether a mutex of the name exists.
  static bool MutexExists(const std::string& AName) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, ToWide(AName).c_str());
    if (mutex) CloseHandle(mutex);
    return mutex != nullptr;
  }

  // Runs SecondInstanceCase in a child process under the name, pumping this
  // process's messages meanwhile so that its windows can answer the child;
  // answers the child's report.
  std::string RunSecondInstance(const std::string& AAppName) {
    const std::string report = support / "second.txt";
    SetEnvironmentVariableW(ToWide(kSecondInstanceVariable).c_str(), ToWide(AAppName).c_str());
    std::atomic<bool> ended{false};
    std::thread child([&] {
      Testing::RunTestCases(Testing::SelfPath(), "SingleInstance.SecondInstanceCase", report);
      ended = true;
    });
    while (!ended) Testing::PumpMessages(10);
    child.join();
    SetEnvironmentVariableW(ToWide(kSecondInstanceVariable).c_str(), nullptr);
    return Testing::TTempFolder::ReadBytes(report);
  }

  Testing::TTempFolder support;
  TInstanceRuntime* runtime = nullptr;
};

// The second instance: it finds the first one, asks it to come to the front
// and finds its window to ask.
TEST_F(SingleInstance, SecondInstanceCase) {
  const char* name = std::getenv(kSecondInstanceVariable);
  if (!name) GTEST_SKIP() << "runs as the second instance of the cases below";
  Start(name);
  EXPECT_TRUE(runtime->CheckForExistingInstance());
  TLogCapture log;
  runtime->ActivateOtherInstance();
  EXPECT_FALSE(log.Contains("Could not find window of other instance"));
}

TEST_F(SingleInstance, TheMutexIsNamedAfterTheApplicationAndHeldUntilTheRuntimeGoes) {
  if (std::getenv(kSecondInstanceVariable)) GTEST_SKIP() << "the first instance's case";
  EXPECT_EQ(TWinRuntime::InstanceMutexName("My App"), "Global\\KovaApp_My_App");
  Start("My App");
  ASSERT_FALSE(MutexExists("Global\\KovaApp_My_App"));
  EXPECT_FALSE(runtime->CheckForExistingInstance());
  EXPECT_TRUE(MutexExists("Global\\KovaApp_My_App"));
  // Asked again, the holder is still the one instance and keeps its handle.
  EXPECT_FALSE(runtime->CheckForExistingInstance());
  EXPECT_TRUE(MutexExists("Global\\KovaApp_My_App"));
  runtime->Free();
  runtime = nullptr;
  EXPECT_FALSE(MutexExists("Global\\KovaApp_My_App"));

  // Another holder of the mutex: the check answers true and keeps no handle.
  HANDLE other = CreateMutexW(nullptr, FALSE, L"Global\\KovaApp_My_App");
  Start("My App");
  EXPECT_TRUE(runtime->CheckForExistingInstance());
  CloseHandle(other);
  EXPECT_FALSE(MutexExists("Global\\KovaApp_My_App"));
}

// Two processes: the second finds the first by its mutex and its window's
// title, and its request shows the first one's hidden theater. The request
// is "ACTIVATE", its size with the terminating zero, under 1124.
struct TSeenRequest {
  ULONG_PTR Data = 0;
  DWORD Size = 0;
  std::wstring Text;
  LRESULT Answer = 0;
};
TSeenRequest gSeen;
WNDPROC gHook = nullptr;

LRESULT CALLBACK RequestSpy(HWND AWindow, UINT AMessage, WPARAM wParam, LPARAM lParam) {
  const LRESULT answer = CallWindowProcW(gHook, AWindow, AMessage, wParam, lParam);
  if (AMessage == WM_COPYDATA && lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    gSeen = {data->dwData, data->cbData,
             std::wstring(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t)), answer};
  }
  return answer;
}

TEST_F(SingleInstance, ASecondProcessFindsTheFirstAndShowsItsHiddenWindow) {
  if (std::getenv(kSecondInstanceVariable)) GTEST_SKIP() << "the first instance's case";
  const std::string name = "Kova Instance Probe";
  const HWND window = StartFirst(name);
  runtime->GetTheater()->Hide();
  ASSERT_FALSE(IsWindowVisible(window));
  gHook = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RequestSpy)));
  gSeen = {};

  const std::string report = RunSecondInstance(name);
  EXPECT_NE(report.find("[       OK ] SingleInstance.SecondInstanceCase"), std::string::npos) << report;
  EXPECT_EQ(gSeen.Data, 1124u);
  EXPECT_EQ(gSeen.Size, 18u);
  EXPECT_EQ(gSeen.Text, std::wstring(L"ACTIVATE", 9));
  EXPECT_EQ(gSeen.Answer, 1);
  EXPECT_TRUE(IsWindowVisible(window));
  // The first instance keeps its mutex.
  EXPECT_TRUE(MutexExists(TWinRuntime::InstanceMutexName(name)));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gHook));
}

// The first window minimised and another window in front: a second start
// brings the first one back, restored and in front.
TEST_F(SingleInstance, ASecondProcessRestoresTheFirstsMinimisedWindowToTheFront) {
  if (std::getenv(kSecondInstanceVariable)) GTEST_SKIP() << "the first instance's case";
  const std::string name = "Kova Minimised Probe";
  const HWND window = StartFirst(name);
  runtime->GetTheater()->Show();
  HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  // As the caption's minimise button does.
  SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  SetForegroundWindow(other);
  ASSERT_TRUE(Testing::PumpUntil([&] { return IsIconic(window) && GetForegroundWindow() == other; }));

  const std::string report = RunSecondInstance(name);
  EXPECT_NE(report.find("[       OK ] SingleInstance.SecondInstanceCase"), std::string::npos) << report;
  Testing::PumpUntil([&] { return !IsIconic(window) && IsWindowVisible(window) && GetForegroundWindow() == window; });
  EXPECT_FALSE(IsIconic(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), window);
  DestroyWindow(other);
}

TEST_F(SingleInstance, TheActivationNeverPicksAWindowOfItsOwnProcess) {
  if (std::getenv(kSecondInstanceVariable)) GTEST_SKIP() << "the first instance's case";
  Start("Kova Lonely Probe");
  runtime->CreateTheater();
  runtime->GetTheater()->Hide();
  TLogCapture log;
  runtime->ActivateOtherInstance();
  EXPECT_TRUE(log.Contains("Could not find window of other instance"));
  EXPECT_FALSE(runtime->GetTheater()->Visible());
}

}  // namespace
}  // namespace Kova
