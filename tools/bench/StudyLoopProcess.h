#pragma once
// The study-loop benchmark's child processes: this program run again with
// other arguments and waited for; each child tells its own peak memory.
#include <string>
#include <vector>

namespace Kova {

class TBenchProcess {
public:
  TBenchProcess() = delete;

  // This executable's path.
  static std::string SelfPath();
  // Runs this executable with AArguments and waits for it to end: its exit
  // code, -1 when it could not be started or did not end normally.
  static int RunSelf(const std::vector<std::string>& AArguments);
  // Runs AProgram with AArguments, reading its standard output, and waits for
  // it to end: the milliseconds from just before it was started until its
  // first line of output had come (-1 for none), and in AExitCode its exit
  // code (-1 when it could not be started or did not end normally).
  static double TimeToFirstLine(const std::string& AProgram, const std::vector<std::string>& AArguments,
                                int& AExitCode);
  // This process's peak resident set (working set on Windows) so far, in
  // MiB, since it started running this program or since ResetOwnPeak; 0 when
  // unknown.
  static double OwnPeakMiB();
  // This process's resident set (working set on Windows) now, in MiB; 0 when unknown.
  static double OwnResidentMiB();
  // Lowers this process's peak to its resident set now, so that OwnPeakMiB
  // tells the peak of what runs next; false where the system cannot (Windows).
  static bool ResetOwnPeak();
};

}  // namespace Kova
