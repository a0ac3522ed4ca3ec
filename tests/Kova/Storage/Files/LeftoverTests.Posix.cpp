// Two processes on one folder: a start-up sweeps the temporary files that
// killed writes left, and never one that a running process is writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Helpers.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

using Testing::TStartedRuntime;
using Testing::TTempFolder;

// The temporary name beside ATarget that process AProcess would write.
std::string TemporaryOf(const std::string& ATarget, pid_t AProcess) {
  std::string path = PlatformFiles::TemporaryPathBeside(ATarget);
  const size_t tag = path.rfind('-') - 8;
  return path.replace(tag, 8, Format("%08x", static_cast<unsigned>(AProcess)));
}

// A child that waits until it is killed, and one that has ended.
pid_t Running() {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  return child;
}

pid_t Ended() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(WriteLeftovers, OnlyFilesOfThisOrOfEndedProcessesAreSwept) {
  TStartedRuntime runtime;
  const std::string path = runtime.Support() / "device.id";
  const pid_t running = Running();
  ASSERT_GT(running, 0);
  const std::string live = TemporaryOf(path, running);
  const std::string killed = TemporaryOf(path, Ended());
  const std::string own = TemporaryOf(path, getpid());
  for (const std::string& file : {live, killed, own}) TTempFolder::WriteBytes(file, "AZaz09");

  TStorageHelpers::DeviceId();
  EXPECT_TRUE(TTempFolder::Exists(live));
  EXPECT_FALSE(TTempFolder::Exists(killed));
  EXPECT_FALSE(TTempFolder::Exists(own));

  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  TStorageHelpers::DeviceId();
  EXPECT_FALSE(TTempFolder::Exists(live));
}

}  // namespace
}  // namespace Kova
