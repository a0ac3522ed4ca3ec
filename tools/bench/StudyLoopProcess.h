#pragma once
// The study-loop benchmark's child processes: this program run again with
// other arguments, waited for, with the peak memory it used.
#include <string>
#include <vector>

namespace Kova {

struct TBenchChildRun {
  // -1 when the child could not be started or did not end normally.
  int ExitCode = -1;
  // The child's peak resident set (working set on Windows), in MiB; 0 when
  // the system does not tell (Wine, for a process that has ended).
  double PeakMiB = 0;
};

class TBenchProcess {
public:
  TBenchProcess() = delete;

  // This executable's path.
  static std::string SelfPath();
  // Runs this executable with AArguments and waits for it to end.
  static TBenchChildRun RunSelf(const std::vector<std::string>& AArguments);
  // This process's peak so far, in MiB, as RunSelf measures a child's; 0 when unknown.
  static double OwnPeakMiB();
};

}  // namespace Kova
