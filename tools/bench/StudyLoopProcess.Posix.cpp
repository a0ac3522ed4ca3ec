#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <limits>

#include "StudyLoopProcess.h"
#include "zorit.tracking.h"

extern char** environ;

namespace Kova {

std::string TBenchProcess::SelfPath() {
  KOVA_TRACK();
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

namespace {

// The child's exit code, -1 when it did not end normally.
int WaitFor(pid_t AChild) {
  int status = 0;
  if (waitpid(AChild, &status, 0) != AChild || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Starts AProgram with AArguments; false when it could not be.
bool Spawn(const std::string& AProgram, const std::vector<std::string>& AArguments,
           const posix_spawn_file_actions_t* AActions, pid_t& AChild) {
  std::vector<char*> argv{const_cast<char*>(AProgram.c_str())};
  for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return posix_spawn(&AChild, AProgram.c_str(), AActions, nullptr, argv.data(), environ) == 0;
}

}  // namespace

int TBenchProcess::RunSelf(const std::vector<std::string>& AArguments) {
  KOVA_TRACK();
  pid_t child = 0;
  return Spawn(SelfPath(), AArguments, nullptr, child) ? WaitFor(child) : -1;
}

double TBenchProcess::TimeToFirstLine(const std::string& AProgram, const std::vector<std::string>& AArguments,
                                      int& AExitCode) {
  KOVA_TRACK();
  AExitCode = -1;
  int output[2];
  if (pipe(output) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const bool started = Spawn(AProgram, AArguments, &actions, child);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  double ms = -1;
  char buffer[4096];
  // Read to the end, so that the child never waits on a full pipe.
  for (ssize_t n; started && (n = read(output[0], buffer, sizeof(buffer))) > 0;)
    if (ms < 0 && std::memchr(buffer, '\n', static_cast<size_t>(n)))
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  close(output[0]);
  if (started) AExitCode = WaitFor(child);
  return ms;
}

namespace {

// A figure of /proc/self/status in kB ("VmHWM:", "VmRSS:"), in MiB; 0 when unknown.
double StatusMiB(const std::string& AKey) {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kibibytes = 0;
  while (status >> key) {
    if (key == AKey) return status >> kibibytes ? kibibytes / 1024.0 : 0;
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

}  // namespace

double TBenchProcess::OwnPeakMiB() {
  KOVA_TRACK();
  // VmHWM, not getrusage's maxrss: Linux carries the spawning process's peak
  // over into the maxrss of the program it starts.
  return StatusMiB("VmHWM:");
}

double TBenchProcess::OwnResidentMiB() {
  KOVA_TRACK();
  return StatusMiB("VmRSS:");
}

bool TBenchProcess::ResetOwnPeak() {
  KOVA_TRACK();
  // "5" sets VmHWM to VmRSS; getrusage's maxrss keeps the old peak.
  std::ofstream refs("/proc/self/clear_refs");
  return static_cast<bool>(refs << "5" << std::flush);
}

}  // namespace Kova
