// The disk fills late in a long study: the answer that meets the full disk
// fails with an error that says so and is not recorded (the next start
// brings it back when its whole line reached the event log, also after the
// learner answered on once there was room again), and every answer recorded
// before and after it is in the learner database and in the event log, also
// before the next start brings the log level.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "FileSizeLimit.h"
#include "RaisedMessage.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// 2026-05-04 07:30 UTC.
constexpr int64_t kStart = 1777879800000LL;

TEST(StudyDiskFull, TheAnswerThatMeetsAFullDiskFailsAndEveryEarlierOneIsKept) {
  TTempFolder folder;
  const std::string users = folder / "users";
  TStudyRuntime runtime{folder / "support"};
  std::set<std::string> recorded;
  std::string failure;
  {
    TOwnedPtr<TStudyStores> stores(New<TStudyStores>(runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, users));
    TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart, 5);
    TStudyPlan plan;
    plan.Answers = 250;
    plan.AnswersPerSession = 20;
    loop.Run(plan, [&](const TStudyAnswer& AAnswer) {
      recorded.insert(AAnswer.CardId + " " + TSRSEventLines::FormatDayNumber(AAnswer.TimestampUTC));
    });
    ASSERT_EQ(recorded.size(), 250u);
    {
      // Room for a few dozen more answers in the largest file of the folder.
      uintmax_t largest = 0;
      for (const auto& entry : std::filesystem::directory_iterator(users))
        if (entry.is_regular_file()) largest = std::max(largest, entry.file_size());
      TFileSizeLimit limit(static_cast<rlim_t>(largest + 48 * 1024));
      for (int i = 0; i < 2000 && failure.empty(); ++i) {
        // A next card may write too (a session's rotation).
        try {
          const TSRSNextCardResult card = loop.NextCard();
          ASSERT_EQ(card.Status, ncsHasCard);
          const TStudyAnswer answer = loop.Answer(card);
          recorded.insert(answer.CardId + " " + TSRSEventLines::FormatDayNumber(answer.TimestampUTC));
        } catch (const std::exception& e) {
          failure = e.what();
        }
      }
      ASSERT_FALSE(failure.empty()) << "the disk never filled";
    }
    // Room again: the learner answers on before the program ends.
    plan.Answers = 5;
    loop.Run(plan, [&](const TStudyAnswer& AAnswer) {
      recorded.insert(AAnswer.CardId + " " + TSRSEventLines::FormatDayNumber(AAnswer.TimestampUTC));
    });
  }
  // The engine names the file it could not grow; the system's text says why.
  EXPECT_NE(failure.find(users), std::string::npos) << failure;
  EXPECT_TRUE(failure.find("disk full") != std::string::npos || failure.find("I/O error") != std::string::npos ||
              failure.find("too large") != std::string::npos)
      << failure;

  // Until a start brings it back from its line, the answer that failed is not among them.
  const auto expectKept = [&](const char* AWhen, bool ABroughtBack) {
    SCOPED_TRACE(AWhen);
    std::vector<std::string> broken;
    std::map<std::string, int> logged;
    for (const TStoredAnswer& answer : LoggedAnswers(users, broken)) ++logged[answer.Key()];
    EXPECT_EQ(broken, std::vector<std::string>{});
    std::set<std::string> stored;
    for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(users))) stored.insert(row.Key());
    for (const std::string& answer : recorded) {
      EXPECT_EQ(stored.count(answer), 1u) << answer << " is not in the database";
      EXPECT_EQ(logged[answer], 1) << answer << " is not in the log once";
    }
    EXPECT_EQ(stored.size(), ABroughtBack ? logged.size() : recorded.size());
    EXPECT_LE(stored.size(), recorded.size() + 1);
  };
  expectKept("as the full disk left the folder", false);
  // With room again the learner starts and studies on.
  {
    TOwnedPtr<TStudyStores> stores(New<TStudyStores>(runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, users));
    TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart + 3 * 86400000LL, 6);
    TStudyPlan plan;
    plan.Answers = 5;
    loop.Run(plan, [&](const TStudyAnswer& AAnswer) {
      recorded.insert(AAnswer.CardId + " " + TSRSEventLines::FormatDayNumber(AAnswer.TimestampUTC));
    });
  }
  expectKept("after the next start", true);
}

}  // namespace
}  // namespace Kova
