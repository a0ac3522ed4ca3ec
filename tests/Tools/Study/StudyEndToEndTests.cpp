// The study loop over the shipped deck on a real learner folder: several days
// of scripted answers, then the log, the rows and the learner's states
// compared with what the loop recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Kova.Net.Compression.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.JSONL.h"
#include "QueryText.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// 2026-05-04 07:30 UTC.
constexpr int64_t kStart = 1777879800000LL;
constexpr double kMinutesPerDay = 24 * 60;

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = AText.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(AText.substr(start, end - start));
  return lines;
}

class StudyLoopTest : public testing::Test {
protected:
  TStudyStores* Open(const std::string& AName) {
    return New<TStudyStores>(Runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, Folder / AName);
  }
  TTempFolder Folder;
  TStudyRuntime Runtime{Folder / "support"};
};

TEST_F(StudyLoopTest, SeveralDaysOverTheShippedDeckKeepLogAndRowsAlike) {
  TStudyStores* stores = Open("users");
  std::vector<TStudyAnswer> recorded;
  TStudyPlan plan;
  plan.Answers = 450;
  plan.AnswersPerSession = 30;
  plan.SessionsPerDay = 3;
  plan.CorrectRatio = 0.7;
  {
    TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart, 11);
    ASSERT_EQ(loop.Run(plan, [&](const TStudyAnswer& AAnswer) { recorded.push_back(AAnswer); }), plan.Answers);
  }
  EXPECT_GE(DateOf(recorded.back().TimestampUTC) - DateOf(recorded.front().TimestampUTC), 3);

  // Every row has its line and every line its row, with what the loop recorded, in order.
  std::vector<std::string> broken;
  std::vector<TStoredAnswer> logged = LoggedAnswers(Folder / "users", broken);
  EXPECT_EQ(broken, std::vector<std::string>{});
  auto database = OpenLearnerDatabase(Folder / "users");
  const std::vector<TStoredAnswer> rows = StoredAnswers(*database);
  ASSERT_EQ(rows.size(), recorded.size());
  ASSERT_EQ(logged.size(), recorded.size());
  std::sort(logged.begin(), logged.end(), [](auto& a, auto& b) { return a.TimestampUTC < b.TimestampUTC; });
  std::set<std::string> ids;
  for (size_t i = 0; i < recorded.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].CardId, recorded[i].CardId);
    EXPECT_EQ(rows[i].TimestampUTC, recorded[i].TimestampUTC);
    EXPECT_EQ(rows[i].Correct, recorded[i].Correct);
    EXPECT_EQ(logged[i].EventId, rows[i].EventId);
    EXPECT_EQ(logged[i].Key(), rows[i].Key());
    EXPECT_EQ(logged[i].SessionId, rows[i].SessionId);
    ids.insert(rows[i].EventId);
  }
  EXPECT_EQ(ids.size(), recorded.size());

  // 450 lines: four .gz segments of 100 lines, 50 in the current file, once
  // the log's worker has compressed the last full one.
  ASSERT_TRUE(dynamic_cast<TStorageJSONLRotatingLineLog&>(*stores->EventLog()).WaitForWorker(60000));
  std::vector<std::string> segments = TTempFolder::Names(Folder / "users");
  std::erase_if(segments, [](const std::string& AName) { return !AName.ends_with(".srs.events.jsonl.gz"); });
  EXPECT_EQ(segments.size(), 4u);
  for (const std::string& segment : segments) {
    const std::string packed = TTempFolder::ReadBytes(Folder.At({"users", segment}));
    const TBytes plain = TCompressionUtils::Decompress(TBytes(packed.begin(), packed.end()), caGZip);
    EXPECT_EQ(Lines(std::string(plain.begin(), plain.end())).size(), 100u) << segment;
  }
  EXPECT_EQ(Lines(TTempFolder::ReadBytes(Folder.At({"users", Quillo::TQuilloRuntime::EventLogName}))).size(), 50u);

  const TSRSDeckState deck = stores->Adapter()->ReadDeckState(TStudyLoop::DefaultUserId, stores->DeckUuid());
  EXPECT_EQ(deck.PlacementStatus, psComplete);
  EXPECT_FALSE(deck.KnownBands.empty());

  // A new session begins only after an idle gap longer than the time-out,
  // and every such gap begins one.
  std::vector<size_t> sessionStarts{0};
  for (size_t i = 1; i < rows.size(); ++i) {
    const double idleMinutes = (rows[i].TimestampUTC - rows[i - 1].TimestampUTC) * kMinutesPerDay;
    EXPECT_EQ(rows[i].SessionId != rows[i - 1].SessionId, idleMinutes > 5) << i;
    if (rows[i].SessionId != rows[i - 1].SessionId) sessionStarts.push_back(i);
  }
  EXPECT_GE(sessionStarts.size(), static_cast<size_t>(plan.Answers / plan.AnswersPerSession));
  std::set<std::string> sessions;
  for (const TStoredAnswer& row : rows) sessions.insert(row.SessionId);
  EXPECT_EQ(sessions.size(), sessionStarts.size());  // no session comes back
  // The row holds the last session, still open; ended ones were counted.
  EXPECT_EQ(QueryText(*database, "SELECT session_uuid, end_timestamp, cards_done FROM srs_session_state"),
            rows.back().SessionId + "|0.000000|" + std::to_string(rows.size() - sessionStarts.back()));
  EXPECT_NE(QueryText(*database, "SELECT sessions_last_7d > 0 FROM srs_user_state"), "0");
  EXPECT_EQ(QueryText(*database, "PRAGMA integrity_check"), "ok");
}

// The cards themselves depend on the engine's random session ids.
TEST_F(StudyLoopTest, TheSameSeedGivesTheSameScript) {
  const auto run = [&](const std::string& AUsers, uint64_t ASeed) {
    TStudyPlan plan;
    plan.Answers = 40;
    plan.AnswersPerSession = 15;
    std::vector<std::string> script;
    TStudyLoop loop(*Open(AUsers), TStudyLoop::DefaultUserId, kStart, ASeed);
    loop.Run(plan, [&](const TStudyAnswer& A) {
      script.push_back(std::string(A.Correct ? "right " : "wrong ") + std::to_string(A.ResponseTimeMs) + " " +
                       TSRSEventLines::FormatDayNumber(A.TimestampUTC));
    });
    return script;
  };
  const std::vector<std::string> first = run("a", 5);
  EXPECT_EQ(first.size(), 40u);
  EXPECT_EQ(run("b", 5), first);
  EXPECT_NE(run("c", 6), first);
}

}  // namespace
}  // namespace Kova
