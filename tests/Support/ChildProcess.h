#pragma once
// Runs a program in a process of its own and waits for it: a built tool, or
// cases of a test executable, for what a process decides once (its DPI, a
// font loaded on first need). The child sees the caller's environment; the
// caller sets what the case reads there. Win32 only.
#include <string>
#include <vector>

#include "Kova.Platform.Windows.h"
#include "Kova.Platform.Strings.h"

namespace Kova::Testing {

// This executable's path.
inline std::string SelfPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return FromWide(self);
}

// The command line of the program at APath with AArguments, each quoted
// (none may hold a quote or end in a backslash).
inline std::wstring CommandLine(const std::string& APath, const std::vector<std::string>& AArguments) {
  std::wstring command = L"\"" + ToWide(APath) + L"\"";
  for (const std::string& argument : AArguments) command += L" \"" + ToWide(argument) + L"\"";
  return command;
}

// The arguments that run the cases AFilter selects (disabled ones too) in a
// test executable.
inline std::vector<std::string> TestCaseArguments(const std::string& AFilter) {
  return {"--gtest_filter=" + AFilter, "--gtest_also_run_disabled_tests"};
}

// Runs the program at APath with AArguments (as CommandLine) and waits up to
// a minute; with AOutput set, the child's output goes to that file. Answers
// the exit code, or -1 when the child did not start or did not end in time.
inline DWORD RunProgram(const std::string& APath, const std::vector<std::string>& AArguments,
                        const std::string& AOutput = {}) {
  std::wstring command = CommandLine(APath, AArguments);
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

// Runs the cases AFilter selects (disabled ones too) in the test executable
// at APath, as RunProgram.
inline DWORD RunTestCases(const std::string& APath, const std::string& AFilter, const std::string& AOutput = {}) {
  return RunProgram(APath, TestCaseArguments(AFilter), AOutput);
}

}  // namespace Kova::Testing
