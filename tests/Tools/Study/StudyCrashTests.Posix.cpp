// The study loop program killed with SIGKILL on one learner folder, during
// start-up, during the event log's rotation and mid-study; after each kill
// the folder must hold every answer whose recording had returned, in the
// database and in the log, with each card's state agreeing with its answers
// and no line broken or doubled, and the next run goes on from there. And two
// study loops on one folder at once, and two starts at once over a database
// that lacks answers its event log holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
  // Waits for the child to end by itself; answers how it ended.
  int Wait() {
    if (FPid <= 0) return FStatus;
    waitpid(FPid, &FStatus, 0);
    FPid = -1;
    return FStatus;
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

// Small sessions and days, so that the runs rotate sessions and log files.
std::vector<std::string> StudyArgs(const std::string& AUsers, int AAnswers, int64_t AStartMs, int ASeed) {
  return {KOVA_STUDY_LOOP,          ShippedDeckFolder(),
          ShippedDeckId,            AUsers,
          "answers=" + std::to_string(AAnswers), "seed=" + std::to_string(ASeed),
          "start=" + std::to_string(AStartMs),   "per-session=6",
          "sessions-per-day=3"};
}

// What the study loop prints of an answer, without its right-or-wrong word.
std::string AnswerKey(const std::string& ALine) { return ALine.substr(0, ALine.rfind(' ')); }

// The files of the folder whose names end with ASuffix.
std::vector<std::string> NamesEndingWith(const std::string& AFolder, const std::string& ASuffix) {
  if (!TTempFolder::Exists(AFolder)) return {};
  std::vector<std::string> names = TTempFolder::Names(AFolder);
  std::erase_if(names, [&](const std::string& AName) { return !AName.ends_with(ASuffix); });
  return names;
}

// Where a run is killed: during start-up, just after an answer that fills
// the log's current file (its rotation then runs), or after some answers
// and a moment more. Which moment a kill hits varies with the machine's
// load; no check below depends on it.
enum TKillAt { kaStartUp, kaRotation, kaAnswers };

TEST(StudyLoopCrash, KilledAtStartUpRotationAndMidStudyKeepsHistoryAndStateTogether) {
  TTempFolder folder;
  const std::string users = folder / "users";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("kill timing seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::set<std::string> printed;  // keys of every answer that had returned
  size_t kills = 0;
  for (int run = 0; run < 15; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const TKillAt at = run == 0 ? kaAnswers : static_cast<TKillAt>(run % 3);
    const std::vector<std::string> leftovers = NamesEndingWith(users, ".tmp");
    const std::string current = TTempFolder::ReadBytes(users + "/" + Quillo::TQuilloRuntime::EventLogName);
    const size_t currentLines = static_cast<size_t>(std::count(current.begin(), current.end(), '\n'));
    {
      TStudyChild child(StudyArgs(users, 100000, kStart + run * kRunSpacingMs, run + 1));
      ASSERT_TRUE(child.Started());
      std::string line;
      if (at == kaStartUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random)));
      } else {
        // The answers up to the one whose line starts a new log file, or a random count of them.
        const size_t full = Quillo::TQuilloRuntime::EventLogMaxLines;
        const size_t lines = at == kaRotation ? full - std::min(currentLines, full) + 1
                                              : std::uniform_int_distribution<size_t>(1, 30)(random);
        for (size_t i = 0; i < lines; ++i) {
          ASSERT_TRUE(child.ReadLine(line)) << "the program ended by itself after " << i << " answers";
          printed.insert(AnswerKey(line));
          // The start removed what earlier kills left behind.
          if (i == 0) {
            for (const std::string& name : leftovers) EXPECT_FALSE(TTempFolder::Exists(users + "/" + name)) << name;
          }
        }
        if (at == kaAnswers)
          std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
      }
      const int status = child.Kill();
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      ++kills;
      while (child.ReadLine(line)) printed.insert(AnswerKey(line));
    }
    if (!TTempFolder::Exists(users + "/" + Quillo::TQuilloRuntime::LearnerStoreName + ".db")) continue;  // killed before it made one

    std::vector<std::string> broken;
    const std::vector<TStoredAnswer> logged = LoggedAnswers(users, broken);
    EXPECT_EQ(broken, std::vector<std::string>{});
    auto database = OpenLearnerDatabase(users);
    EXPECT_EQ(QueryText(*database, "PRAGMA integrity_check"), "ok");
    // An answer is one transaction: every card's exposures are its answer rows.
    EXPECT_EQ(QueryText(*database,
                        "SELECT count(*) FROM srs_card_state s WHERE s.total_exposures <> (SELECT count(*) FROM "
                        "srs_answer_events e WHERE e.user_uuid = s.user_uuid AND e.card_uuid = s.card_uuid)"),
              "0");
    const std::vector<TStoredAnswer> rows = StoredAnswers(*database);

    std::map<std::string, int> rowCount;
    std::set<std::string> rowKeys;
    for (const TStoredAnswer& row : rows) {
      EXPECT_EQ(++rowCount[row.EventId], 1) << "row of " << row.EventId << " twice";
      rowKeys.insert(row.Key());
    }
    std::set<std::string> lineIds;
    std::set<std::string> loggedKeys;
    size_t linesWithoutRow = 0;
    for (const TStoredAnswer& answer : logged) {
      EXPECT_TRUE(lineIds.insert(answer.EventId).second) << "line of " << answer.EventId << " twice";
      if (!rowCount.count(answer.EventId)) ++linesWithoutRow;
      loggedKeys.insert(answer.Key());
    }
    for (const TStoredAnswer& row : rows)
      EXPECT_EQ(lineIds.count(row.EventId), 1u) << "row of " << row.EventId << " without its line";
    for (const std::string& answer : printed) {
      EXPECT_EQ(rowKeys.count(answer), 1u) << answer << " returned but has no row";
      EXPECT_EQ(loggedKeys.count(answer), 1u) << answer << " returned but has no line";
    }
    // The line goes out before its row: a kill in between leaves that line
    // without a row, at most one per kill.
    EXPECT_LE(linesWithoutRow, kills);
    if (HasFailure()) break;
  }

  // A last run that ends by itself leaves no temporary file and no segment
  // uncompressed, and every compressed one is whole.
  {
    TStudyChild child(StudyArgs(users, 3, kStart + 30 * kRunSpacingMs, 99));
    ASSERT_TRUE(child.Started());
    std::string line;
    while (child.ReadLine(line)) printed.insert(AnswerKey(line));
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(NamesEndingWith(users, ".tmp"), std::vector<std::string>{});
  const std::vector<std::string> segments = NamesEndingWith(users, ".jsonl.gz");
  EXPECT_GE(segments.size(), 2u);
  for (const std::string& segment : segments) {
    const std::string test = "gzip -t '" + users + "/" + segment + "'";
    EXPECT_EQ(std::system(test.c_str()), 0) << segment;
  }
  std::vector<std::string> plain = NamesEndingWith(users, ".jsonl");
  std::erase(plain, std::string(Quillo::TQuilloRuntime::EventLogName));
  EXPECT_EQ(plain, std::vector<std::string>{});
}

// Two study loops on one new learner folder at once: each waits for the
// other's write lock instead of failing, both finish, and every answer each
// of them recorded is stored once, and logged once on a whole line.
TEST(StudyLoopCrash, TwoStudyLoopsOnOneFolderBothFinishAndKeepEveryAnswer) {
  TTempFolder folder;
  const std::string users = folder / "users";
  constexpr int kAnswers = 40;
  std::multiset<std::string> printed;
  {
    // Both start on a folder that does not exist yet: both make it, its
    // device id, the database and its tables.
    TStudyChild first(StudyArgs(users, kAnswers, kStart, 1));
    TStudyChild second(StudyArgs(users, kAnswers, kStart + 7919, 2));
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    std::string line;
    for (TStudyChild* child : {&first, &second}) {
      while (child->ReadLine(line)) printed.insert(AnswerKey(line));
      const int status = child->Wait();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
  }
  EXPECT_EQ(printed.size(), 2u * kAnswers);
  auto database = OpenLearnerDatabase(users);
  EXPECT_EQ(QueryText(*database, "PRAGMA integrity_check"), "ok");
  std::multiset<std::string> stored;
  std::set<std::string> ids;
  for (const TStoredAnswer& row : StoredAnswers(*database)) {
    stored.insert(row.Key());
    EXPECT_TRUE(ids.insert(row.EventId).second) << row.EventId << " twice";
  }
  EXPECT_EQ(stored, printed);
  std::vector<std::string> broken;
  std::multiset<std::string> logged;
  for (const TStoredAnswer& answer : LoggedAnswers(users, broken)) logged.insert(answer.Key());
  EXPECT_EQ(broken, std::vector<std::string>{});
  EXPECT_EQ(logged, printed);
}

// Two starts at once over a learner database put back from before the
// learner's last 300 answers, again and again: one brings every answer back
// once, the other finds them back, and every card is in the state one start
// alone leaves it in.
TEST(StudyLoopCrash, TwoStartsAtOnceBringEachAnswerBackOnce) {
  TTempFolder folder;
  const std::string users = folder / "users";
  const std::string database = users + "/QuilloSRS.db";
  const auto run = [&](std::vector<std::string> AArgs) {
    TStudyChild child(AArgs);
    EXPECT_TRUE(child.Started());
    std::string line;
    while (child.ReadLine(line)) {
    }
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  };
  run(StudyArgs(users, 40, kStart, 1));
  const std::string copy = TTempFolder::ReadBytes(database);
  run(StudyArgs(users, 300, kStart + kRunSpacingMs, 2));
  const auto putBack = [&] {
    for (const char* leftover : {"-wal", "-shm"}) std::filesystem::remove(database + leftover);
    TTempFolder::WriteBytes(database, copy);
  };
  const char* const states =
      "SELECT card_uuid, stage, interval_days, due_date, last_shown_date, lapse_count, is_leech, total_exposures, "
      "total_srs_exposures FROM srs_card_state ORDER BY card_uuid";
  putBack();
  run(StudyArgs(users, 0, kStart, 3));
  const std::string alone = QueryText(*OpenLearnerDatabase(users), states);
  std::vector<std::string> broken;
  const size_t logged = LoggedAnswers(users, broken).size();
  ASSERT_EQ(logged, 340u);
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    putBack();
    {
      TStudyChild first(StudyArgs(users, 0, kStart, 3));
      TStudyChild second(StudyArgs(users, 0, kStart, 4));
      ASSERT_TRUE(first.Started());
      ASSERT_TRUE(second.Started());
      std::string line;
      for (TStudyChild* child : {&first, &second}) {
        while (child->ReadLine(line)) {
        }
        const int status = child->Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      }
    }
    auto stored = OpenLearnerDatabase(users);
    EXPECT_EQ(QueryText(*stored, "SELECT count(*), count(DISTINCT uuid) FROM srs_answer_events"),
              std::to_string(logged) + "|" + std::to_string(logged));
    EXPECT_EQ(QueryText(*stored, states), alone);
    EXPECT_EQ(LoggedAnswers(users, broken).size(), logged) << "a line was written again";
  }
}

}  // namespace
}  // namespace Kova
