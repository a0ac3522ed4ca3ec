#pragma once
// Runs cases of a test executable in a process of their own, for what a
// process decides once (its DPI, a font loaded on first need). The child sees
// the caller's environment; the caller sets what the case reads there.
// Win32 only.
#include <string>

#include "Kova.Platform.Windows.h"
#include "Kova.Platform.Strings.h"

namespace Kova::Testing {

// This executable's path.
inline std::string SelfPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return FromWide(self);
}

// Runs the cases AFilter selects (disabled ones too) in the executable at
// APath and waits up to a minute; with AOutput set, the child's output goes
// to that file. Answers the exit code, or -1 when the child did not start or
// did not end in time.
inline DWORD RunTestCases(const std::string& APath, const std::string& AFilter, const std::string& AOutput = {}) {
  std::wstring command =
      L"\"" + ToWide(APath) + L"\" --gtest_filter=" + ToWide(AFilter) + L" --gtest_also_run_disabled_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE out = INVALID_HANDLE_VALUE;
  if (!AOutput.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    out = CreateFileW(ToWide(AOutput).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return static_cast<DWORD>(-1);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
  }
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, out != INVALID_HANDLE_VALUE, 0, nullptr, nullptr,
                     &startup, &process);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (!started) return static_cast<DWORD>(-1);
  DWORD exitCode = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}

}  // namespace Kova::Testing
