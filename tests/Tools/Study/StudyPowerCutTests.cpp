// A power cut in the middle of study: the file layer drops every write the
// disk had not confirmed with a sync (or all but some first ones), then the
// learner folder is opened again. Every answer recorded before the cut must
// be there, each card's state must agree with its answers, and the database
// must pass its integrity check; studying then goes on.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "PowerCutFiles.h"
#include "QueryText.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// 2026-05-04 07:30 UTC.
constexpr int64_t kStart = 1777879800000LL;

// Cards whose total exposures differ from their answer rows, and answer rows without a card state.
const char* const kStateAgainstHistory =
    "SELECT (SELECT count(*) FROM srs_card_state s WHERE s.total_exposures <> "
    "(SELECT count(*) FROM srs_answer_events e WHERE e.user_uuid = s.user_uuid AND e.card_uuid = s.card_uuid)) + "
    "(SELECT count(*) FROM srs_answer_events e WHERE NOT EXISTS "
    "(SELECT 1 FROM srs_card_state s WHERE s.user_uuid = e.user_uuid AND s.card_uuid = e.card_uuid))";

// Stops the study where the power went off.
struct TPowerOff {};

class StudyPowerCut : public testing::Test {
protected:
  // Studies up to AAnswers answers from AStartMs on a fresh open of the
  // folder, until the power goes off; the keys of the answers recorded before
  // that go to Recorded. The stores stay open in FStores unless AFreeStores.
  void Study(int32_t AAnswers, int64_t AStartMs, uint64_t ASeed, bool AFreeStores) {
    TStudyStores* stores = New<TStudyStores>(Runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, Users);
    try {
      TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, AStartMs, ASeed);
      TStudyPlan plan;
      plan.Answers = AAnswers;
      plan.AnswersPerSession = 12;
      loop.Run(plan, [&](const TStudyAnswer& AAnswer) {
        // An answer whose commit the cut interrupted was never acknowledged.
        if (TPowerCutFiles::IsCut()) throw TPowerOff();
        Recorded.insert(AAnswer.CardId + " " + TSRSEventLines::FormatDayNumber(AAnswer.TimestampUTC));
      });
    } catch (...) {
      // Past the cut the engine may also fail on what it never wrote.
      if (!TPowerCutFiles::IsCut()) throw;
    }
    if (AFreeStores)
      stores->Free();
    else
      FStores = stores;
  }
  void ExpectEveryRecordedAnswerKept() {
    auto database = OpenLearnerDatabase(Users);
    EXPECT_EQ(QueryText(*database, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(*database, kStateAgainstHistory), "0");
    std::set<std::string> stored;
    for (const TStoredAnswer& row : StoredAnswers(*database)) stored.insert(row.Key());
    for (const std::string& answer : Recorded) EXPECT_EQ(stored.count(answer), 1u) << answer << " was lost";
    // At most the answer whose commit was cut short is there without having been acknowledged.
    EXPECT_LE(stored.size(), Recorded.size() + 1);
  }

  TTempFolder Folder;
  std::string Users;
  TStudyRuntime Runtime{Folder / "support"};
  std::set<std::string> Recorded;
  TStudyStores* FStores = nullptr;
};

TEST_F(StudyPowerCut, EveryRecordedAnswerSurvivesACutWhateverReachedTheDisk) {
  const struct {
    const char* name;
    bool keepSome;  // some of the unsynced writes reach the disk before the cut
  } modes[] = {{"nothing unsynced kept", false}, {"a prefix of the unsynced writes kept", true}};
  for (const auto& mode : modes) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(mode.name) + ", seed " + std::to_string(seed));
      Recorded.clear();
      Users = Folder / ("users-" + std::to_string(seed) + (mode.keepSome ? "-prefix" : "-none"));
      std::mt19937 random(static_cast<unsigned>(seed));
      // Anywhere from the learner database's creation to well into study.
      TPowerCutFiles::Watch(Users, std::uniform_int_distribution<size_t>(5, 120)(random));
      Study(60, kStart, seed, false);
      ASSERT_GT(TPowerCutFiles::Opened(), 0u) << "the cut would miss the learner database";
      ASSERT_TRUE(TPowerCutFiles::IsCut()) << "the study ended before the power went off";
      const size_t pending = TPowerCutFiles::Pending();
      FStores->Free();
      TPowerCutFiles::Restore(mode.keepSome ? std::uniform_int_distribution<size_t>(0, pending)(random) : 0);
      if (TTempFolder::Exists(Users + "/" + Quillo::TQuilloRuntime::LearnerStoreName + ".db")) ExpectEveryRecordedAnswerKept();

      // The folder opens as before and study goes on from where it was.
      Study(10, kStart + 5 * 86400000LL, seed + 100, true);
      ExpectEveryRecordedAnswerKept();
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace Kova
