// Study sessions of the service: start, the idle time-out and rotation, how
// earlier sessions are closed, the seeds, the last-activity stamps, the
// statistics read from another thread, and writes that fail without losing
// what was stored.
#include <atomic>
#include <climits>
#include <thread>

#include "Kova.Core.UUIDv7.h"
#include "Kova.SRS.Engine.Selection.h"
#include "RaisedMessage.h"
#include "ServiceTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

constexpr int64_t kMinute = 60000;

int64_t Millis(TDateTime AValue) { return DateTimeToUnixMillis(AValue); }

class SRSServiceSessions : public TServiceTest {};

TEST_F(SRSServiceSessions, CreationChecksItsPartsAndHandsOverTheDefaults) {
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { New<TSRSService>(FRoot.get(), nullptr, FRepo); }),
                         "TSRSService.Create: Engine is nil ("));
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { New<TSRSService>(FRoot.get(), FEngine, nullptr); }),
                         "TSRSService.Create: Repository is nil ("));
  EXPECT_EQ(FRepo->Snapshot, New<TSRSConfig>(FRoot.get())->ToSnapshot());
  EXPECT_FALSE(FService->HasActiveSession());
  EXPECT_EQ(RaisedMessage<ESRSNoActiveSession>([&] { Next(); }), "No active SRS session");
}

TEST_F(SRSServiceSessions, SetConfigCopiesTheValuesAndKeepsNoReference) {
  TSRSConfig* config = New<TSRSConfig>(FRoot.get());
  config->SetSessionTimeoutMinutes(30);
  FService->SetConfig(config);
  EXPECT_EQ(FRepo->Snapshot.SessionTimeoutMinutes, 30);
  config->SetSessionTimeoutMinutes(45);
  FreeObject(config);
  EXPECT_EQ(FRepo->Snapshot.SessionTimeoutMinutes, 30);
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { FService->SetConfig(nullptr); }), "SetConfig: Config is nil ("));
}

TEST_F(SRSServiceSessions, StartStoresAFreshSession) {
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { FService->StartSession("", kDeck); }), "StartSession: UserId is empty ("));
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { FService->StartSession(kUser, ""); }), "StartSession: DeckId is empty ("));
  EXPECT_EQ(FRepo->Count("UpdateSessionState"), 0);

  FService->StartSession(kUser, kDeck);
  const TSRSSessionState& s = StoredSession();
  EXPECT_TRUE(IsCompactId(s.SessionId));
  EXPECT_EQ(s.UserId, kUser);
  EXPECT_EQ(s.DeckId, kDeck);
  EXPECT_EQ(Millis(s.StartedAt), NowUtcMillis());
  EXPECT_EQ(s.LastActivityTimestamp, s.StartedAt);
  EXPECT_EQ(s.EndTimestamp, 0);
  EXPECT_EQ(s.CorrectByCardType, TIntegerArray(6, 0));
  EXPECT_EQ(s.TotalByCardType, TIntegerArray(6, 0));
  EXPECT_EQ(s.RTSumByCardType, std::vector<int64_t>(6, 0));
  EXPECT_EQ(s.DopamineThreshold, TSRSService::PickRandomInRange(TSRSService::HashToSeed(s.SessionId), 2, 4));
  EXPECT_EQ(Session(), s);
  // A learner's first session writes the deck state, still not started.
  EXPECT_EQ(StoredDeckState().PlacementStatus, psNotStarted);
  EXPECT_EQ(FRepo->Count("UpdateDeckState"), 1);
  EXPECT_TRUE(FService->HasActiveSession());
}

TEST_F(SRSServiceSessions, IdleTimeOutCountsWholeMinutes) {
  const struct {
    int32_t timeoutMinutes;
    int64_t idleMillis;
    bool timedOut;
  } cases[] = {
      {5, 0, false},
      {5, 5 * kMinute, false},
      {5, 6 * kMinute - 1, false},
      {5, 6 * kMinute, true},
      {30, 30 * kMinute + 59000, false},
      {30, 31 * kMinute, true},
  };
  TSRSConfig* config = New<TSRSConfig>(FRoot.get());
  for (const auto& c : cases) {
    config->SetSessionTimeoutMinutes(c.timeoutMinutes);
    FService->SetConfig(config);
    FService->StartSession(kUser, kDeck);
    FClock.Advance(c.idleMillis);
    EXPECT_EQ(FService->IsSessionTimedOut(), c.timedOut) << c.timeoutMinutes << " min, idle " << c.idleMillis;
  }
}

TEST_F(SRSServiceSessions, AnIdleSessionEndsAtItsLastActivityAndANewOneStarts) {
  PlacedDeck();
  FRepo->Cards[qtDue] = {Candidate("c1", 5, 2, kToday - 1), Candidate("c2", 6, 2, kToday - 1)};
  FService->StartSession(kUser, kDeck);
  FClock.Advance(kMinute);
  Next();
  const TSRSSessionState idle = Session();
  ASSERT_EQ(Millis(idle.LastActivityTimestamp), NowUtcMillis());

  FClock.Advance(6 * kMinute);
  const int queriesBefore = FRepo->Count("QueryCards");
  const TSRSNextCardResult result = Next();

  // The idle session's row closed at its last activity, then the new session's row.
  const std::vector<TSRSSessionState>& writes = FRepo->SessionWrites;
  ASSERT_GE(writes.size(), 4u);
  const TSRSSessionState& closed = writes[writes.size() - 3];
  EXPECT_EQ(closed.SessionId, idle.SessionId);
  EXPECT_EQ(closed.EndTimestamp, idle.LastActivityTimestamp);
  EXPECT_EQ(closed.StartedAt, idle.StartedAt);
  const TSRSSessionState& fresh = Session();
  EXPECT_NE(fresh.SessionId, idle.SessionId);
  EXPECT_EQ(Millis(fresh.StartedAt), NowUtcMillis());
  EXPECT_EQ(fresh.EndTimestamp, 0);
  EXPECT_EQ(fresh.DopamineThreshold, TSRSService::PickRandomInRange(TSRSService::HashToSeed(fresh.SessionId), 2, 4));
  // Cleared caches: the due list is read again, and the card comes from the
  // new session's first seed.
  EXPECT_GT(FRepo->Count("QueryCards"), queriesBefore);
  const int64_t seed = TSRSService::BuildSeed("select_card", kUser, fresh.SessionId, "0", 0);
  int64_t pick = seed;
  EXPECT_EQ(result.CardId, FRepo->Cards[qtDue][static_cast<size_t>(TSRSSelection::PickIndex(pick, 2))].CardId);
}

TEST_F(SRSServiceSessions, StartingClosesEarlierSessionsOnTheirOwnRows) {
  // In memory: an open session in another deck, last active when it began.
  FService->StartSession(kUser, "other-deck");
  const TSRSSessionState other = Session();
  FClock.Advance(kMinute);
  // In storage: a session of this deck left open by an earlier run.
  TSRSSessionState leftOpen;
  leftOpen.SessionId = "earlier-run";
  leftOpen.UserId = kUser;
  leftOpen.DeckId = kDeck;
  leftOpen.StartedAt = kToday - 2 + 0.25;
  leftOpen.LastActivityTimestamp = kToday - 2 + 0.5;
  leftOpen.CardsDone = 7;
  FRepo->Sessions[{kUser, kDeck}] = leftOpen;
  FRepo->SessionWrites.clear();
  FClock.Advance(kMinute);

  FService->StartSession(kUser, kDeck);
  ASSERT_EQ(FRepo->SessionWrites.size(), 3u);
  const TSRSSessionState& otherClosed = FRepo->SessionWrites[0];
  EXPECT_EQ(otherClosed.SessionId, other.SessionId);
  EXPECT_EQ(otherClosed.DeckId, "other-deck");
  EXPECT_EQ(otherClosed.EndTimestamp, other.LastActivityTimestamp);
  EXPECT_EQ((FRepo->Sessions[{kUser, "other-deck"}].EndTimestamp), other.LastActivityTimestamp);
  TSRSSessionState expected = leftOpen;
  expected.EndTimestamp = leftOpen.LastActivityTimestamp;
  EXPECT_EQ(FRepo->SessionWrites[1], expected);
  EXPECT_EQ(FRepo->SessionWrites[2].SessionId, Session().SessionId);
  EXPECT_NE(Session().SessionId, other.SessionId);

  // Started again at once: the session just begun ends where it began.
  const TSRSSessionState first = Session();
  FService->StartSession(kUser, kDeck);
  EXPECT_EQ(FRepo->SessionWrites[3].SessionId, first.SessionId);
  EXPECT_EQ(FRepo->SessionWrites[3].EndTimestamp, first.StartedAt);
}

TEST_F(SRSServiceSessions, AStoredSessionWithoutActivityEndsNow) {
  TSRSSessionState leftOpen;
  leftOpen.SessionId = "earlier-run";
  FRepo->Sessions[{kUser, kDeck}] = leftOpen;
  FService->StartSession(kUser, kDeck);
  ASSERT_EQ(FRepo->SessionWrites.size(), 2u);
  EXPECT_EQ(FRepo->SessionWrites[0].SessionId, "earlier-run");
  EXPECT_EQ(Millis(FRepo->SessionWrites[0].EndTimestamp), NowUtcMillis());
}

TEST_F(SRSServiceSessions, EndingASessionStoresTheLearnersRetentionAndRecentSessions) {
  const TDateTime start = NowUTC();
  FRepo->Events = {
      {kUser, kDeck, "s1", start - 1, true},
      {kUser, kDeck, "s1", start - 1, false},
      {kUser, "other-deck", "s2", start - 6.5, true},
      {kUser, kDeck, "", start - 3, true},
      {kUser, kDeck, "s3", start - 7, true},  // the first day of the 7-day span
      {kUser, kDeck, "s4", start - 8, true},  // before it
  };
  FRepo->UserStates[kUser].UserId = "stale";
  FService->StartSession(kUser, kDeck);
  FService->StartSession(kUser, kDeck);

  const TSRSUserState& state = FRepo->UserStates[kUser];
  EXPECT_EQ(state.UserId, kUser);
  EXPECT_EQ(state.SessionsLast7d, 3);  // s1, s2, s3
  // Every event of the learner within 30 days counts once: 5 of 6 correct.
  EXPECT_EQ(state.RetentionRate30d.SampleSize, 1);
  EXPECT_DOUBLE_EQ(state.RetentionRate30d.Value, 5.0 / 6.0);
}

TEST_F(SRSServiceSessions, EachEndedSessionCountsItsOwnLearnersEventsAndDays) {
  const TDateTime now = NowUTC();
  FRepo->Events = {
      {"other-user", kDeck, "o1", now - 2, false},
      {"other-user", kDeck, "o2", now - 1, true},
      {kUser, kDeck, "recent", now - 1, true},
      {kUser, kDeck, "long-ago", now - 102, true},
      {kUser, kDeck, "long-ago-too", now - 101, false},
  };
  // In memory: another learner's session; in storage: this learner's session
  // left open a hundred days ago, past the days a new session looks back on.
  FService->StartSession("other-user", kDeck);
  TSRSSessionState& leftOpen = FRepo->Sessions[{kUser, kDeck}];
  leftOpen.SessionId = "long-ago-too";
  leftOpen.UserId = kUser;
  leftOpen.DeckId = kDeck;
  leftOpen.LastActivityTimestamp = kToday - 100 + 0.5;
  const int readsBefore = FRepo->Count("GetEvents");

  FService->StartSession(kUser, kDeck);
  const TSRSUserState& other = FRepo->UserStates["other-user"];
  EXPECT_EQ(other.SessionsLast7d, 2);
  EXPECT_DOUBLE_EQ(other.RetentionRate30d.Value, 0.5);
  const TSRSUserState& mine = FRepo->UserStates[kUser];
  EXPECT_EQ(mine.SessionsLast7d, 2);  // long-ago and long-ago-too, by the end of that session
  EXPECT_DOUBLE_EQ(mine.RetentionRate30d.Value, 1.0);  // "recent" alone
  // The other learner's two spans, this learner's last 30 days, the old
  // session's week, and, for the response times, which the 30 days do not
  // hold enough of, the 60 days before them a week at a time (9 reads).
  EXPECT_EQ(FRepo->Count("GetEvents") - readsBefore, 13);

  // With this learner's own session open, its end and the next session share
  // the reads: the last 30 days, then the days before them a week at a time.
  FService->StartSession(kUser, kDeck);
  EXPECT_EQ(FRepo->Count("GetEvents") - readsBefore, 23);
  EXPECT_EQ(mine.SessionsLast7d, 1);
}

TEST_F(SRSServiceSessions, ResponseTimesOfEarlierSessionsSeedTheBaseline) {
  const TDateTime now = NowUTC();
  const struct {
    const char* what;
    TFakeEvent event;
    bool kept;
  } cases[] = {
      {"counted", {kUser, kDeck, "s", now - 1, true, 1000}, true},
      {"deck id in other case", {kUser, "ES-NL", "s", now - 1, true, 1001}, true},
      {"other deck", {kUser, "de-nl", "s", now - 1, true, 1002}, false},
      {"repeat showing", {kUser, kDeck, "s", now - 1, true, 1003, false}, false},
      {"encouragement card", {kUser, kDeck, "s", now - 1, true, 1004, true, true}, false},
      {"first exposure", {kUser, kDeck, "s", now - 1, true, 1005, true, false, 0}, false},
      {"too fast", {kUser, kDeck, "s", now - 1, true, 299}, false},
      {"fastest", {kUser, kDeck, "s", now - 1, true, 300}, true},
      {"at the ceiling", {kUser, kDeck, "s", now - 1, true, 5000}, true},
      {"above it", {kUser, kDeck, "s", now - 1, true, 5001}, false},
      {"91 days ago", {kUser, kDeck, "s", now - 91, true, 1006}, false},
  };
  std::deque<int32_t> expected;
  for (const auto& c : cases) {
    FRepo->Events.push_back(c.event);
    if (c.kept) expected.push_back(c.event.ResponseTimeMs);
  }
  TSRSDeckState& deck = StoredDeckState();
  deck.RTCeilingMs = 5000;
  FService->StartSession(kUser, kDeck);
  EXPECT_EQ(FService->RecentResponseTimes(), expected);

  // Without a ceiling of its own the deck's is 60000 ms; only the last 100 times are kept.
  deck.RTCeilingMs = 0;
  FRepo->Events = {{kUser, kDeck, "s", now - 2, true, 60000}, {kUser, kDeck, "s", now - 2, true, 60001}};
  for (int i = 0; i < 120; ++i) FRepo->Events.push_back({kUser, kDeck, "s", now - 1, true, 400 + i});
  FService->StartSession(kUser, kDeck);
  ASSERT_EQ(FService->RecentResponseTimes().size(), 100u);
  EXPECT_EQ(FService->RecentResponseTimes().front(), 420);
  EXPECT_EQ(FService->RecentResponseTimes().back(), 519);
  FRepo->Events.resize(2);
  FService->StartSession(kUser, kDeck);
  EXPECT_EQ(FService->RecentResponseTimes(), std::deque<int32_t>{60000});
}

TEST_F(SRSServiceSessions, SeedsComeFromTheSHA256DigestOfTheirText) {
  // The digests of "abc" and "" begin ba7816bf8f01cfea and e3b0c44298fc1c14.
  EXPECT_EQ(TSRSService::HashToSeed("abc"), 0x3a7816bf8f01cfeaLL);
  EXPECT_EQ(TSRSService::HashToSeed(""), 0x63b0c44298fc1c14LL);
  EXPECT_EQ(TSRSService::BuildSeed("select_card", "u", "s", "1", 12), TSRSService::HashToSeed("select_card|u|s|1|12"));

  const struct {
    uint64_t seed;
    int32_t min, max, expected;
  } ranges[] = {
      {12345, 3, 3, 3},
      {12345, 5, 2, 5},
      {10, 0, 2, 1},
      {UINT64_MAX, -1, 1, -1},  // 2^64 - 1 is a multiple of 3
      {UINT64_MAX, 0, 9, 5},
      {7, INT32_MIN, INT32_MAX, INT32_MIN + 7},
  };
  for (const auto& r : ranges)
    EXPECT_EQ(TSRSService::PickRandomInRange(r.seed, r.min, r.max), r.expected) << r.seed << " " << r.min << ".." << r.max;
}

TEST_F(SRSServiceSessions, EachCardHandedOutMovesTheLastActivityOnAtLeastOneMillisecond) {
  PlacedDeck();
  FRepo->Cards[qtDue] = {Candidate("c1", 5, 2, kToday), Candidate("c2", 6, 2, kToday),
                         Candidate("c3", 7, 2, kToday)};
  FService->StartSession(kUser, kDeck);
  const int64_t start = Millis(Session().StartedAt);
  Next();
  EXPECT_EQ(Millis(StoredSession().LastActivityTimestamp), start + 1);
  Next();
  EXPECT_EQ(Millis(StoredSession().LastActivityTimestamp), start + 2);
  FClock.Advance(1000);
  Next();
  EXPECT_EQ(Millis(StoredSession().LastActivityTimestamp), start + 1000);
  EXPECT_EQ(Session(), StoredSession());
}

TEST_F(SRSServiceSessions, StatisticsAreSafeToReadWhileTheWorkerHandsOutCards) {
  PlacedDeck();
  for (int i = 0; i < 200; ++i) FRepo->Cards[qtDue].push_back(Candidate("c" + std::to_string(i), i + 1, 2, kToday));
  FService->StartSession(kUser, kDeck);
  const std::string sessionId = Session().SessionId;
  FClock.Advance(90000);

  std::atomic<bool> done{false};
  std::atomic<int> wrongReads{0};
  std::thread reader([&] {
    while (!done) {
      const TSRSSessionStats stats = FService->GetSessionStats();
      if (stats.SessionId != sessionId || stats.DurationSeconds != 90) ++wrongReads;
    }
  });
  for (int i = 0; i < 150; ++i) {
    FService->Change([&](TSRSSessionState& s) { s.CardsDone = i; });
    Next();
  }
  done = true;
  reader.join();
  EXPECT_EQ(wrongReads, 0);
  EXPECT_EQ(FService->GetSessionStats().CardsDone, 149);
}

TEST_F(SRSServiceSessions, StatisticsOfASession) {
  TSRSSessionState s;
  s.SessionId = "s";
  s.CardsDone = 2;
  s.CorrectCount = 1;
  s.WrongCount = 1;
  s.NewCardsIntroduced = 1;
  s.DueCardsReviewed = 1;
  const TDateTime start = 46000.5;
  const struct {
    TDateTime startedAt, ended;
    int64_t totalMs;
    int32_t duration, average;
  } cases[] = {
      {0, 0, 5, 0, 2},                                          // 2.5 rounds to 2
      {start, 0, 7, 61, 4},                                     // open: until now; 3.5 rounds to 4
      {start, start + 30.9 / 86400, 7, 30, 4},                  // ended: whole seconds
  };
  for (const auto& c : cases) {
    s.StartedAt = c.startedAt;
    s.EndTimestamp = c.ended;
    s.TotalResponseTimeMs = c.totalMs;
    const TSRSSessionStats stats = TSRSService::BuildSessionStats(s, start + 61.5 / 86400);
    EXPECT_EQ(stats.DurationSeconds, c.duration);
    EXPECT_EQ(stats.AverageResponseTimeMs, c.average);
    EXPECT_EQ(stats.SessionId, "s");
    EXPECT_EQ(stats.CardsDone, 2);
    EXPECT_EQ(stats.CorrectCount, 1);
    EXPECT_EQ(stats.WrongCount, 1);
    EXPECT_EQ(stats.NewCardsIntroduced, 1);
    EXPECT_EQ(stats.DueCardsReviewed, 1);
  }
  s.CardsDone = 0;
  EXPECT_EQ(TSRSService::BuildSessionStats(s, start).AverageResponseTimeMs, 0);
}

// Each write of learner data the session makes, refused: the call raises and
// the stored record is the one from before.
TEST_F(SRSServiceSessions, ARefusedWriteKeepsTheStoredRecord) {
  PlacedDeck();
  for (int i = 0; i < 10; ++i) FRepo->Cards[qtDue].push_back(Candidate("c" + std::to_string(i), i + 1, 2, kToday));
  FRepo->UserStates[kUser] = {kUser, {0.5, 0.4, 0.6, 1}, 4};

  // Closing the open session.
  FService->StartSession(kUser, kDeck);
  const TSRSSessionState open = StoredSession();
  FRepo->Refuse = {"UpdateSessionState"};
  EXPECT_THROW(FService->StartSession(kUser, kDeck), ERefusedWrite);
  EXPECT_EQ(StoredSession(), open);
  EXPECT_EQ(Session(), open);

  // Handing out a card: the session keeps its stamp, and the repeated
  // request gives the card the refused one would have given, not the next one.
  FRepo->Refuse.clear();
  FService->Change([](TSRSSessionState& s) { s.SessionId = "fixed-session"; });
  const TSRSSessionState stored = StoredSession();
  int64_t first = TSRSService::BuildSeed("select_card", kUser, "fixed-session", "0", 0);
  int64_t second = TSRSService::BuildSeed("select_card", kUser, "fixed-session", "0", 1);
  const int32_t firstPick = TSRSSelection::PickIndex(first, 10);
  ASSERT_NE(firstPick, TSRSSelection::PickIndex(second, 10));
  FClock.Advance(1000);
  FRepo->Refuse = {"UpdateSessionState"};
  EXPECT_THROW(Next(), ERefusedWrite);
  EXPECT_EQ(StoredSession(), stored);
  FRepo->Refuse.clear();
  EXPECT_EQ(Next().CardId, FRepo->Cards[qtDue][static_cast<size_t>(firstPick)].CardId);

  // The learner's state at the end of a session.
  FRepo->Refuse = {"UpdateUserState"};
  const TSRSUserState user = FRepo->UserStates[kUser];
  EXPECT_THROW(FService->StartSession(kUser, kDeck), ERefusedWrite);
  EXPECT_EQ(FRepo->UserStates[kUser], user);
}

}  // namespace
}  // namespace Kova
