// Pellu.exe as a learner starts it: its own process under Wine, its data in a
// root of the test's (PELLU_DATA_ROOT), its window found and looked at from
// outside. KOVA_SCREENSHOT names a BMP file to keep a picture of it in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace {

using namespace Kova;
using Testing::TCapture;
using Testing::TTempFolder;

// The program started with its data under ADataRoot; the process goes when it does.
class TPelluProcess {
public:
  explicit TPelluProcess(const std::string& ADataRoot) {
    SetEnvironmentVariableW(L"PELLU_DATA_ROOT", ToWide(ADataRoot).c_str());
    std::wstring command = L"\"" + ToWide(PELLU_EXE) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    FStarted = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &FProcess);
    SetEnvironmentVariableW(L"PELLU_DATA_ROOT", nullptr);
  }
  ~TPelluProcess() {
    if (!FStarted) return;
    if (WaitForSingleObject(FProcess.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(FProcess.hProcess, 1);
    CloseHandle(FProcess.hThread);
    CloseHandle(FProcess.hProcess);
  }

  bool Started() const { return FStarted; }
  // Its visible top-level window captioned ACaption, waited for up to 30 s; nullptr when none came.
  HWND WaitForWindow(const std::wstring& ACaption) const {
    for (int i = 0; i < 600; ++i) {
      if (HWND window = FindWindow(ACaption)) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }
  // The exit code once it ended within 30 s; -1 otherwise.
  DWORD WaitForExit() const {
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(FProcess.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(FProcess.hProcess, &code);
    return code;
  }

private:
  struct TSearch {
    DWORD ProcessId;
    const std::wstring* Caption;
    HWND Found;
  };
  HWND FindWindow(const std::wstring& ACaption) const {
    TSearch search{FProcess.dwProcessId, &ACaption, nullptr};
    EnumWindows(
        [](HWND AWindow, LPARAM AParam) -> BOOL {
          auto* s = reinterpret_cast<TSearch*>(AParam);
          DWORD owner = 0;
          GetWindowThreadProcessId(AWindow, &owner);
          wchar_t caption[64] = {};
          GetWindowTextW(AWindow, caption, 64);
          if (owner != s->ProcessId || !IsWindowVisible(AWindow) || *s->Caption != caption) return TRUE;
          s->Found = AWindow;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
  }

  PROCESS_INFORMATION FProcess{};
  bool FStarted = false;
};

TEST(Pellu, StartsWithItsWindowAndMenuAndQuitsOnClose) {
  TTempFolder root;
  TPelluProcess pellu(root.Path() + "\\");
  ASSERT_TRUE(pellu.Started());
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << "no window captioned \"Pellu v142\"";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 450);
  EXPECT_EQ(frame.top, 90);
  EXPECT_EQ(frame.right - frame.left, 338);
  EXPECT_EQ(frame.bottom - frame.top, 731);

  // A menu bar (whose handle is the other process's) between caption and client area.
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_GE(frame.bottom - frame.top - client.bottom, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
  if (const char* path = std::getenv("KOVA_SCREENSHOT")) TCapture::Frame(window).Save(path);

  // Its data lands under the root it was given.
  EXPECT_TRUE(std::filesystem::is_directory(root / "Pellu"));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(pellu.WaitForExit(), 0u);
}

}  // namespace
