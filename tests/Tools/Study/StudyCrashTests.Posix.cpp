// The study loop program killed with SIGKILL at random moments on one
// learner folder, twenty times; after each kill the folder must hold every
// answer whose recording had returned, in the database and in the log, with
// no line broken, lost or doubled, and the next run goes on from there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "QueryText.h"
#include "StudyTestSupport.h"

extern char** environ;

namespace Kova {
namespace {

using namespace Testing;

// The program with its output on a pipe; killed and reaped at the end of
// the scope if still running, whatever assertion ended the test.
class TStudyChild {
public:
  explicit TStudyChild(const std::vector<std::string>& AArgs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    FOutput = fdopen(fds[0], "r");
  }
  ~TStudyChild() {
    Kill();
    if (FOutput) fclose(FOutput);
  }
  bool Started() const { return FPid > 0 && FOutput; }
  // The next whole line of output; false at the end of the output.
  bool ReadLine(std::string& ALine) {
    char buffer[512];
    if (!fgets(buffer, sizeof buffer, FOutput)) return false;
    ALine = buffer;
    if (ALine.empty() || ALine.back() != '\n') return false;  // cut off by the kill
    ALine.pop_back();
    return true;
  }
  // SIGKILL, then the child reaped; answers how it ended.
  int Kill() {
    if (FPid <= 0) return FStatus;
    kill(FPid, SIGKILL);
    waitpid(FPid, &FStatus, 0);
    FPid = -1;
    return FStatus;
  }

private:
  pid_t FPid = -1;
  FILE* FOutput = nullptr;
  int FStatus = 0;
};

// 2026-05-04 07:30 UTC; each run starts three days after the one before, later
// than anything the one before could have recorded.
constexpr int64_t kStart = 1777879800000LL;
constexpr int64_t kRunSpacingMs = 3 * 86400000LL;

TEST(StudyLoopCrash, KilledTwentyTimesKeepsEveryReturnedAnswerInTheDatabaseAndTheLog) {
  TTempFolder folder;
  const std::string users = folder / "users";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("kill timing seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::set<std::string> printed;  // "<card> <timestamp>" of every answer that had returned
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    {
      // Small sessions and days, so that the runs rotate sessions and log files.
      TStudyChild child({KOVA_STUDY_LOOP, ShippedDeckFolder(), ShippedDeckId, users, "answers=100000",
                         "seed=" + std::to_string(run + 1), "start=" + std::to_string(kStart + run * kRunSpacingMs),
                         "per-session=6", "sessions-per-day=3"});
      ASSERT_TRUE(child.Started());
      // After a random count of answers and a random moment more.
      const int lines = std::uniform_int_distribution<int>(1, 30)(random);
      std::string line;
      for (int i = 0; i < lines; ++i) {
        ASSERT_TRUE(child.ReadLine(line)) << "the program ended by itself after " << i << " answers";
        printed.insert(line.substr(0, line.rfind(' ')));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
      const int status = child.Kill();
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      while (child.ReadLine(line)) printed.insert(line.substr(0, line.rfind(' ')));
    }

    std::vector<std::string> broken;
    const std::vector<TStoredAnswer> logged = LoggedAnswers(users, broken);
    EXPECT_EQ(broken, std::vector<std::string>{});
    auto database = OpenLearnerDatabase(users);
    EXPECT_EQ(QueryText(*database, "PRAGMA integrity_check"), "ok");
    const std::vector<TStoredAnswer> rows = StoredAnswers(*database);

    std::map<std::string, int> lineCount;
    std::set<std::string> loggedKeys;
    for (const TStoredAnswer& answer : logged) {
      ++lineCount[answer.EventId];
      loggedKeys.insert(answer.Key());
    }
    for (const auto& [id, count] : lineCount) EXPECT_EQ(count, 1) << "line of " << id;
    std::set<std::string> rowIds;
    std::set<std::string> rowKeys;
    for (const TStoredAnswer& row : rows) {
      EXPECT_TRUE(rowIds.insert(row.EventId).second) << "row of " << row.EventId << " twice";
      EXPECT_EQ(lineCount.count(row.EventId), 1u) << "row of " << row.EventId << " without its line";
      rowKeys.insert(row.Key());
    }
    for (const std::string& answer : printed) {
      EXPECT_EQ(rowKeys.count(answer), 1u) << answer << " returned but has no row";
      EXPECT_EQ(loggedKeys.count(answer), 1u) << answer << " returned but has no line";
    }
    // A kill between the line and its row leaves that line alone; at most one per kill.
    EXPECT_LE(logged.size() - rows.size(), static_cast<size_t>(run + 1));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace Kova
