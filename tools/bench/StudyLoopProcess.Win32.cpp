#include "StudyLoopProcess.h"

#include "Kova.Platform.Windows.h"
// After the Windows header, whose types it uses.
#include <psapi.h>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// One argument for the child's command line: quoted, with inner quotes and
// the backslashes before them escaped.
std::wstring QuotedArgument(const std::string& AArgument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : ToWide(AArgument)) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}
}  // namespace

std::string TBenchProcess::SelfPath() {
  KOVA_TRACK();
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return FromWide(self);
}

int TBenchProcess::RunSelf(const std::vector<std::string>& AArguments) {
  KOVA_TRACK();
  std::wstring command = QuotedArgument(SelfPath());
  for (const std::string& argument : AArguments) command += L" " + QuotedArgument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  DWORD exitCode = static_cast<DWORD>(-1);
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended ? static_cast<int>(exitCode) : -1;
}

double TBenchProcess::OwnPeakMiB() {
  KOVA_TRACK();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))
             ? static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0)
             : 0;
}

}  // namespace Kova
