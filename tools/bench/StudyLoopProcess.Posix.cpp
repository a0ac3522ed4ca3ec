#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "StudyLoopProcess.h"
#include "zorit.tracking.h"

extern char** environ;

namespace Kova {

std::string TBenchProcess::SelfPath() {
  KOVA_TRACK("TBenchProcess.SelfPath");
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TBenchChildRun TBenchProcess::RunSelf(const std::vector<std::string>& AArguments) {
  KOVA_TRACK("TBenchProcess.RunSelf");
  const std::string self = SelfPath();
  std::vector<char*> argv{const_cast<char*>(self.c_str())};
  for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  TBenchChildRun run;
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  // wait4, not RUSAGE_CHILDREN: the peak of this child alone, not of the largest child so far.
  if (wait4(child, &status, 0, &usage) != child) return run;
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes on Linux
  return run;
}

double TBenchProcess::OwnPeakMiB() {
  KOVA_TRACK("TBenchProcess.OwnPeakMiB");
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024.0 : 0;
}

}  // namespace Kova
