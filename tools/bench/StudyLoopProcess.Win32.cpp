#include "StudyLoopProcess.h"

#include <cstring>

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

namespace {

// Starts AProgram with AArguments, its standard output AOutput (nil: its own);
// false when it could not be.
bool Start(const std::string& AProgram, const std::vector<std::string>& AArguments, HANDLE AOutput,
           PROCESS_INFORMATION& AProcess) {
  std::wstring command = QuotedArgument(AProgram);
  for (const std::string& argument : AArguments) command += L" " + QuotedArgument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (AOutput) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = AOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  return CreateProcessW(nullptr, command.data(), nullptr, nullptr, AOutput != nullptr, 0, nullptr, nullptr, &startup,
                        &AProcess);
}

// Waits for the process to end and lets go of it: its exit code, -1 when unknown.
int WaitFor(PROCESS_INFORMATION& AProcess) {
  DWORD exitCode = static_cast<DWORD>(-1);
  const bool ended = WaitForSingleObject(AProcess.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(AProcess.hProcess, &exitCode);
  CloseHandle(AProcess.hThread);
  CloseHandle(AProcess.hProcess);
  return ended ? static_cast<int>(exitCode) : -1;
}

}  // namespace

int TBenchProcess::RunSelf(const std::vector<std::string>& AArguments) {
  KOVA_TRACK();
  PROCESS_INFORMATION process{};
  return Start(SelfPath(), AArguments, nullptr, process) ? WaitFor(process) : -1;
}

double TBenchProcess::TimeToFirstLine(const std::string& AProgram, const std::vector<std::string>& AArguments,
                                      int& AExitCode) {
  KOVA_TRACK();
  AExitCode = -1;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!CreatePipe(&reading, &writing, &inherited, 0)) return -1;
  SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  PROCESS_INFORMATION process{};
  const bool started = Start(AProgram, AArguments, writing, process);
  CloseHandle(writing);
  double ms = -1;
  char buffer[4096];
  DWORD count = 0;
  // Read to the end, so that the child never waits on a full pipe.
  while (started && ReadFile(reading, buffer, sizeof(buffer), &count, nullptr) && count > 0)
    if (ms < 0 && std::memchr(buffer, '\n', count)) {
      QueryPerformanceCounter(&now);
      ms = static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    }
  CloseHandle(reading);
  if (started) AExitCode = WaitFor(process);
  return ms;
}

namespace {

// This process's memory counters; false when unknown.
bool OwnMemory(PROCESS_MEMORY_COUNTERS& ACounters) {
  ACounters = {};
  ACounters.cb = sizeof(ACounters);
  return GetProcessMemoryInfo(GetCurrentProcess(), &ACounters, sizeof(ACounters));
}

}  // namespace

double TBenchProcess::OwnPeakMiB() {
  KOVA_TRACK();
  PROCESS_MEMORY_COUNTERS counters;
  return OwnMemory(counters) ? static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0) : 0;
}

double TBenchProcess::OwnResidentMiB() {
  KOVA_TRACK();
  PROCESS_MEMORY_COUNTERS counters;
  return OwnMemory(counters) ? static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0) : 0;
}

bool TBenchProcess::ResetOwnPeak() {
  KOVA_TRACK();
  // The peak working set cannot be lowered.
  return false;
}

}  // namespace Kova
