#pragma once
// The study-loop benchmark's child processes: this program run again with
// other arguments, waited for, with the peak memory it used.
#include <string>
#include <vector>

namespace Kova {

struct TBenchChildRun {
  // -1 when the child could not be started or did not end normally.
  int ExitCode = -1;
  // The child's peak resident set (working set on Windows), in MiB.
  double PeakMiB = 0;
};

class TBenchProcess {
public:
  TBenchProcess() = delete;

  // This executable's path.
  static std::string SelfPath();
  // Runs this executable with AArguments and waits for it to end.
  static TBenchChildRun RunSelf(const std::vector<std::string>& AArguments);
};

}  // namespace Kova
