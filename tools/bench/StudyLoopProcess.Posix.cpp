#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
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

int TBenchProcess::RunSelf(const std::vector<std::string>& AArguments) {
  KOVA_TRACK();
  const std::string self = SelfPath();
  std::vector<char*> argv{const_cast<char*>(self.c_str())};
  for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

double TBenchProcess::OwnPeakMiB() {
  KOVA_TRACK();
  // VmHWM, not getrusage's maxrss: Linux carries the spawning process's peak
  // over into the maxrss of the program it starts.
  std::ifstream status("/proc/self/status");
  std::string key;
  double kibibytes = 0;
  while (status >> key) {
    if (key == "VmHWM:") return status >> kibibytes ? kibibytes / 1024.0 : 0;
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

}  // namespace Kova
