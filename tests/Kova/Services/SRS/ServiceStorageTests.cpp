// The study-session service on real storage: the repository and the
// relational adapter over a deck file from the deck builder and a learner
// database in a temporary folder. Placement cards and their options, the same
// choices for the same session, a finished band that no longer blocks the
// learner, refused writes that leave the stored rows as they were, wrong
// options that are never right as well, and a learner with one learned card
// who is never locked out.
#include <algorithm>
#include <filesystem>

#include "Kova.SRS.Config.h"
#include "Kova.SRS.Repository.h"
#include "Kova.SRS.Subsystem.h"
#include "RaisedMessage.h"
#include "ServiceTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// Six cards in bands of four: band 1 holds c1 to c4, band 2 c5 and c6.
const char* const kBandedDeck =
    "deck|es-nl|Spanish|Words|es|nl|1|4\n"
    "card|c1|k1|forward|vocab|nouns|pool-a|1|el perro|de hond\n"
    "card|c2|k2|forward|vocab|nouns|pool-a|2|la casa|het huis\n"
    "card|c3|k3|forward|vocab|nouns|pool-a|3|el gato|de kat\n"
    "card|c4|k4|forward|vocab|nouns|pool-a|4|el libro|het boek\n"
    "card|c5|k5|forward|vocab|nouns|pool-a|5|la mesa|de tafel\n"
    "card|c6|k6|forward|vocab|nouns|pool-a|6|el agua|het water\n";

class SRSServiceStorage : public TStorageTest {
protected:
  std::string DeckSource() const override { return kBandedDeck; }
  void SetUp() override {
    TStorageTest::SetUp();
    Open();
    Engine = New<TSRSEngine>(Root.get());
    Repository = New<TSRSRepository>(Root.get(), Engine, Adapter);
    Service = New<TProbeService>(Root.get(), Engine, Repository);
  }
  TSRSNextCardResult Next() { return Service->GetNextCard(kUser, kDeck); }

  TLocalDayClock Clock{kToday, 10};
  TSRSEngine* Engine = nullptr;
  TSRSRepository* Repository = nullptr;
  TProbeService* Service = nullptr;
};

TEST_F(SRSServiceStorage, PlacementCardsOfTheFirstBandAndTheSameChoicesForTheSameSession) {
  const TStringArray band1 = {"c1", "c2", "c3", "c4"};
  auto inBand = [&](const std::string& AId) { return std::find(band1.begin(), band1.end(), AId) != band1.end(); };
  Service->StartSession(kUser, kDeck);
  std::vector<TSRSNextCardResult> shown;
  for (int i = 0; i < 3; ++i) {
    const TSRSNextCardResult r = Next();
    EXPECT_EQ(r.Status, ncsHasCard);
    EXPECT_EQ(r.CardType, qtPlacement);
    EXPECT_TRUE(inBand(r.CardId)) << r.CardId;
    ASSERT_EQ(r.DistractorIds.size(), 2u);
    EXPECT_NE(r.DistractorIds[0], r.DistractorIds[1]);
    for (const std::string& id : r.DistractorIds) {
      EXPECT_NE(id, r.CardId);
      EXPECT_TRUE(inBand(id)) << id;  // wrong options stay within the bands reached
    }
    shown.push_back(r);
  }
  const TSRSDeckState state = Adapter->ReadDeckState(kUser, kDeck);
  EXPECT_EQ(state.PlacementStatus, psInProgress);
  EXPECT_EQ(state.CurrentBand, 1);
  EXPECT_EQ(state.FrontierBand, 1);
  const TSRSSessionState stored = Adapter->ReadSessionState(kUser, kDeck);
  EXPECT_EQ(stored.SessionId, Service->SessionState().SessionId);
  EXPECT_EQ(stored.LastActivityTimestamp, Service->SessionState().LastActivityTimestamp);

  TProbeService* replay = New<TProbeService>(Root.get(), Engine, Repository);
  replay->StartSession(kUser, kDeck);
  replay->Change([&](TSRSSessionState& s) { s.SessionId = Service->SessionState().SessionId; });
  for (const TSRSNextCardResult& expected : shown) {
    const TSRSNextCardResult r = replay->GetNextCard(kUser, kDeck);
    EXPECT_EQ(r.CardId, expected.CardId);
    EXPECT_EQ(r.DistractorIds, expected.DistractorIds);
  }
}

TEST_F(SRSServiceStorage, AFinishedLastBandCompletesThePlacement) {
  // Band 1 passed; every card of band 2 was answered today and is due tomorrow.
  TSRSDeckState placed;
  placed.UserId = kUser;
  placed.DeckId = kDeck;
  placed.PlacementStatus = psInProgress;
  placed.CurrentBand = 2;
  placed.FrontierBand = 2;
  placed.KnownBands = {1};
  placed.BandSamplesDone = 2;
  placed.BandCorrectCount = 2;
  Repository->UpdateDeckState(kUser, kDeck, placed);
  for (const char* id : {"c5", "c6"}) Repository->UpdateCardState(kUser, id, {id, 1, 1, kToday + 1, kToday, 0, false, 1, 1});
  Service->StartSession(kUser, kDeck);

  // c1 to c4 are still new: after the placement the regular cards come from them.
  const TSRSNextCardResult result = Next();
  EXPECT_EQ(result.Status, ncsHasCard);
  EXPECT_NE(result.CardType, qtPlacement);
  const TSRSDeckState state = Adapter->ReadDeckState(kUser, kDeck);
  EXPECT_EQ(state.PlacementStatus, psComplete);
  EXPECT_EQ(state.KnownBands, (TIntegerArray{1, 2}));
  EXPECT_EQ(state.FrontierBand, 2);
  EXPECT_EQ(state.BandSamplesDone, 0);
}

TEST_F(SRSServiceStorage, RefusedWritesLeaveTheStoredRows) {
  Service->StartSession(kUser, kDeck);
  ASSERT_FALSE(Adapter->ReadSessionState(kUser, kDeck).SessionId.empty());
  // Each write refused in turn.
  const struct {
    const char* write;
    const char* table;
    std::function<void()> action;
  } cases[] = {
      {"UPDATE", "srs_deck_state", [&] { Next(); }},                                  // the placement state
      {"UPDATE", "srs_session_state", [&] { Next(); }},                               // the card handed out
      {"UPDATE", "srs_session_state", [&] { Service->StartSession(kUser, kDeck); }},  // the session closed
      {"INSERT", "srs_user_state", [&] { Service->StartSession(kUser, kDeck); }},     // the learner's state
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.write) + " " + c.table);
    const TSRSDeckState deck = Adapter->ReadDeckState(kUser, kDeck);
    const TSRSSessionState session = Adapter->ReadSessionState(kUser, kDeck);
    const TSRSUserState user = Adapter->ReadUserState(kUser);
    RefuseWrites(c.write, c.table);
    EXPECT_ANY_THROW(c.action());
    UserConnection().Execute(std::string("DROP TRIGGER refuse_") + c.write + "_" + c.table);
    // Each request is one transaction: no write of it stays, and memory keeps the stored session.
    EXPECT_EQ(Adapter->ReadDeckState(kUser, kDeck), deck);
    EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck), session);
    EXPECT_EQ(Adapter->ReadUserState(kUser), user);
    EXPECT_EQ(Service->SessionState(), session);
  }
  EXPECT_EQ(Rows("srs_user_state"), 0);
}

// An idle session's rotation and the card after it are one transaction: a
// refused write of the card leaves the idle session open, on disk and in
// memory, and the next request rotates it.
TEST_F(SRSServiceStorage, AnIdleSessionRotatesInTheTransactionOfTheNextCard) {
  Service->StartSession(kUser, kDeck);
  ASSERT_EQ(Next().Status, ncsHasCard);
  const TSRSSessionState idle = Adapter->ReadSessionState(kUser, kDeck);
  Clock.Advance(10 * 60 * 1000);
  ASSERT_TRUE(Service->IsSessionTimedOut());
  // The served card's write of the new session, after the rotation's rows.
  RefuseWrites("UPDATE", "srs_session_state",
               "OLD.session_uuid = NEW.session_uuid AND NEW.session_uuid <> '" + idle.SessionId + "'");
  EXPECT_ANY_THROW(Next());
  UserConnection().Execute("DROP TRIGGER refuse_UPDATE_srs_session_state");
  EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck), idle);
  EXPECT_EQ(Rows("srs_user_state"), 0);
  EXPECT_EQ(Service->SessionState(), idle);
  EXPECT_TRUE(Service->IsSessionTimedOut());

  ASSERT_EQ(Next().Status, ncsHasCard);
  const TSRSSessionState fresh = Adapter->ReadSessionState(kUser, kDeck);
  EXPECT_NE(fresh.SessionId, idle.SessionId);
  EXPECT_EQ(Rows("srs_user_state"), 1);
  EXPECT_EQ(Service->SessionState(), fresh);
}

// A start reads the learner's events from the newest days back only as far
// as it needs: a week that holds the last 100 response times leaves the
// events of two months ago unread.
TEST_F(SRSServiceStorage, AStartReadsTheLearnersEventsOnlyAsFarBackAsItNeeds) {
  TSRSAnswerEvent* event = FullAnswerEvent(Root.get());
  event->EventId = "e0";
  event->UserId = kUser;
  event->DeckId = kDeck;
  event->TimestampUTC = kToday - 60;
  Adapter->WriteEvent(event);
  UserConnection().RunInSavepoint("copies", [&] {
    UserConnection().Execute("CREATE TEMP TABLE copy AS SELECT * FROM srs_answer_events");
    const auto copy = [&](const std::string& AId, TDateTime ATime) {
      UserConnection().Execute(Format("UPDATE copy SET id = NULL, uuid = '%s', timestamp_utc = %.6f; "
                                      "INSERT INTO srs_answer_events SELECT * FROM copy",
                                      AId, ATime));
    };
    for (int i = 1; i < 500; ++i) copy(Format("old%d", i), kToday - 60 + i / 10000.0);
    for (int i = 0; i < 120; ++i) copy(Format("new%d", i), kToday - 1 + i / 10000.0);
    UserConnection().Execute("DROP TABLE copy");
  });
  const TStatementCounts before = TDatabaseConnection::StatementCounts();
  Service->StartSession(kUser, kDeck);
  EXPECT_LT(TDatabaseConnection::StatementCounts().RowsRead - before.RowsRead, 500);
  EXPECT_EQ(Service->RecentResponseTimes(), std::deque<int32_t>(100, event->ResponseTimeMs));
}

// An answer is one transaction: whichever of its writes is refused, the
// event, card, confusion, deck and session rows stay as they were, and the
// card stays pending. The answer's line went out first and stays, without a
// row.
TEST_F(SRSServiceStorage, ARefusedWriteOfAnAnswerLeavesEveryRowAsItWas) {
  Service->StartSession(kUser, kDeck);
  auto logLines = [&] {
    const std::string text = PlatformFiles::FileExists(LogPath()) ? PlatformFiles::ReadFile(LogPath()) : "";
    return std::count(text.begin(), text.end(), '\n');
  };
  for (const char* table :
       {"srs_answer_events", "srs_card_state", "srs_confusion_matrix", "srs_deck_state", "srs_session_state"}) {
    SCOPED_TRACE(table);
    const TSRSNextCardResult r = Next();
    ASSERT_EQ(r.Status, ncsHasCard);
    const TSRSCardState card = Adapter->ReadCardState(kUser, r.CardId);
    const TSRSDeckState deck = Adapter->ReadDeckState(kUser, kDeck);
    const TSRSSessionState session = Adapter->ReadSessionState(kUser, kDeck);
    const int32_t confusions = Rows("srs_confusion_matrix");
    const int32_t events = Rows("srs_answer_events");
    const auto lines = logLines();
    RefuseWrites("INSERT", table);
    RefuseWrites("UPDATE", table);
    EXPECT_ANY_THROW(Service->RecordAnswer(kUser, r.CardId, r.DistractorIds[0], 1500));
    for (const char* write : {"INSERT", "UPDATE"})
      UserConnection().Execute(std::string("DROP TRIGGER refuse_") + write + "_" + table);
    EXPECT_EQ(Rows("srs_answer_events"), events);
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(Adapter->ReadCardState(kUser, r.CardId), card);
    EXPECT_EQ(Rows("srs_confusion_matrix"), confusions);
    EXPECT_EQ(Adapter->ReadDeckState(kUser, kDeck), deck);
    EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck), session);
    EXPECT_EQ(Service->SessionState(), session);
    // Still pending: the answer can be given again, and is then stored once.
    Service->RecordAnswer(kUser, r.CardId, r.CardId, 1500);
    EXPECT_EQ(Rows("srs_answer_events"), events + 1);
    EXPECT_EQ(logLines(), lines + 2);
    EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck).CardsDone, session.CardsDone + 1);
    EXPECT_EQ(Adapter->ReadCardState(kUser, r.CardId).TotalExposures, card.TotalExposures + 1);
  }
}

// An answer whose line the event log cannot take is not recorded: the error
// names the log file, nothing is stored and the card stays pending.
TEST_F(SRSServiceStorage, AnAnswerTheEventLogRefusesIsNotRecorded) {
  Service->StartSession(kUser, kDeck);
  const TSRSNextCardResult r = Next();
  ASSERT_EQ(r.Status, ncsHasCard);
  const TSRSCardState card = Adapter->ReadCardState(kUser, r.CardId);
  const TSRSSessionState session = Adapter->ReadSessionState(kUser, kDeck);
  // A folder where the log's file should be: no append gets through.
  std::filesystem::create_directories(LogPath());
  const std::string message = RaisedMessage([&] { Service->RecordAnswer(kUser, r.CardId, r.CardId, 1500); });
  EXPECT_NE(message.find(LogPath()), std::string::npos) << message;
  EXPECT_EQ(Rows("srs_answer_events"), 0);
  EXPECT_EQ(Adapter->ReadCardState(kUser, r.CardId), card);
  EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck), session);

  std::filesystem::remove(LogPath());
  Service->RecordAnswer(kUser, r.CardId, r.CardId, 1500);
  EXPECT_EQ(Rows("srs_answer_events"), 1);
  EXPECT_EQ(SplitLines(PlatformFiles::ReadFile(LogPath())).size(), 1u);
}

// A repository that runs Hook, once, right after it next reads the deck state.
class THookedRepository : public TSRSRepository {
public:
  using TSRSRepository::TSRSRepository;
  TSRSDeckState GetDeckState(const std::string& AUserId, const std::string& ADeckId) override {
    TSRSDeckState state = TSRSRepository::GetDeckState(AUserId, ADeckId);
    if (Hook) std::exchange(Hook, nullptr)();
    return state;
  }
  std::function<void()> Hook;
};

// An answer reads the deck state under its write lock: another connection's
// answer cannot land between that read and the write, where the write would
// undo it. Refused meanwhile, it is given again, and both answers count.
TEST_F(SRSServiceStorage, NoAnswerOfAnotherConnectionIsLostFromTheDeckState) {
  // A second learner connection, as a second process has, waiting only briefly for locks.
  IDataStore* otherStore = OpenUserStore();
  otherStore->GetSQLite()->BusyTimeout(100);
  auto* otherAdapter = New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), otherStore, OpenLog());
  auto* other = New<TProbeService>(Root.get(), Engine, New<TSRSRepository>(Root.get(), Engine, otherAdapter));
  auto* hooked = New<THookedRepository>(Root.get(), Engine, Adapter);
  auto* service = New<TProbeService>(Root.get(), Engine, hooked);
  service->StartSession(kUser, kDeck);
  const TSRSNextCardResult mine = service->GetNextCard(kUser, kDeck);
  other->StartSession(kUser, kDeck);
  const TSRSNextCardResult theirs = other->GetNextCard(kUser, kDeck);
  ASSERT_EQ(mine.Status, ncsHasCard);
  ASSERT_EQ(theirs.Status, ncsHasCard);
  const int32_t samples = Adapter->ReadDeckState(kUser, kDeck).BandSamplesDone;
  bool refused = false;
  hooked->Hook = [&] {
    try {
      other->RecordAnswer(kUser, theirs.CardId, theirs.CardId, 1500);
    } catch (const std::exception&) {
      refused = true;
    }
  };
  service->RecordAnswer(kUser, mine.CardId, mine.CardId, 1500);
  EXPECT_TRUE(refused);
  if (refused) other->RecordAnswer(kUser, theirs.CardId, theirs.CardId, 1500);
  EXPECT_EQ(Adapter->ReadDeckState(kUser, kDeck).BandSamplesDone, samples + 2);
  EXPECT_EQ(Rows("srs_answer_events"), 2);
}

TEST_F(SRSServiceStorage, TheSubsystemNeedsAnAdapter) {
  const int owned = Root->OwnedObjectCount();
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { New<TSRSSubsystem>(Root.get(), nullptr); }),
                         "TSRSSubsystem.Create: Adapter is nil ("));
  EXPECT_EQ(Root->OwnedObjectCount(), owned);
}

// A lock met by the subsystem's bring-back is said in words, names the file
// once, and stays the engine's error of a lock.
TEST_F(SRSServiceStorage, ALockMetByTheBringBackIsSaidAsSuch) {
  auto* adapter = New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), OpenUserStore(), OpenLog());
  TDatabaseConnection other;
  other.Params.Database = adapter->LearnerDatabaseName();
  other.Open();
  other.Execute("BEGIN IMMEDIATE");
  bool locked = false;
  const std::string message = RaisedMessage([&] {
    try {
      New<TSRSSubsystem>(Root.get(), adapter);
    } catch (const EDatabaseError& e) {
      locked = e.IsLocked();
      throw;
    }
  });
  other.Rollback();
  EXPECT_EQ(message, "The learner database " + adapter->LearnerDatabaseName() +
                         " could not be brought up to its event log: another program is using it. Nothing of it was "
                         "stored.");
  EXPECT_TRUE(locked) << "the kind of the engine's error is lost";
}

TEST_F(SRSServiceStorage, AStudySessionThroughTheSubsystem) {
  TSRSSubsystem* srs = New<TSRSSubsystem>(Root.get(), Adapter);
  TSRSConfig* config = New<TSRSConfig>(Root.get());
  srs->SetConfig(config);
  srs->StartSession(kUser, kDeck);
  srs->SetDeviceInfo("desktop", "Windows");
  const TSRSNextCardResult r = srs->GetNextCard(kUser, kDeck);
  ASSERT_EQ(r.Status, ncsHasCard);
  const TSRSCardInfo info = srs->GetCardDefinition(kDeck, r.CardId);
  EXPECT_EQ(info.Id, r.CardId);
  EXPECT_FALSE(info.Prompt.Text.empty());
  EXPECT_EQ(info.DistractorPool, "pool-a");
  const TSRSCardInfo none = srs->GetCardDefinition(kDeck, "no-such-card");
  EXPECT_TRUE(none.Id.empty() && none.Prompt == TSRSCardMedia{} && none.Rank == 0);

  srs->RecordAnswer(kUser, r.CardId, r.CardId, 1200);
  const TSRSSessionStats stats = srs->GetSessionStats();
  EXPECT_EQ(stats.CardsDone, 1);
  EXPECT_EQ(stats.CorrectCount, 1);
  EXPECT_EQ(stats.AverageResponseTimeMs, 1200);
  EXPECT_EQ(srs->GetBandProgress(kUser, kDeck).TotalBands, 2);
  EXPECT_EQ(srs->GetMasteredCount(kUser, kDeck, 4), 0);
  EXPECT_EQ(RaisedMessage<ESRSConfigError>([&] { srs->GetBandProgress(kUser, "de-nl"); }), "Deck not found: de-nl");

  FreeObject(srs);
  // The adapter outlives the subsystem, with the answer stored.
  TSRSAnswerEvents events = Adapter->ReadAllEvents(kUser);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->DeviceType, "desktop");
  EXPECT_EQ(events[0]->DeviceOS, "Windows");
  FreeAnswerEvents(events);
  EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck).CardsDone, 1);
}

// Three pools: in each of the first two a card whose answer another card of
// the pool matches once case, article and bracket note are set aside, and
// one card that matches nothing; a third pool of other answers, one of them
// an accepted variant of estar.
const char* const kTwinDeck =
    "deck|es-nl|Spanish|Words|es|nl|1|20\n"
    "card|estar|k1|forward|vocab|verbs|pool-1|1|estar|zijn (toestand, plaats)\n"
    "variant|estar|zich bevinden\n"
    "card|ser|k2|forward|vocab|verbs|pool-1|2|ser|Zijn\n"
    "card|dar|k3|forward|vocab|verbs|pool-1|3|dar|geven\n"
    "card|marido|k4|forward|vocab|nouns|pool-2|4|el marido|de echtgenoot\n"
    "variant|marido|de man\n"
    "card|hombre|k5|forward|vocab|nouns|pool-2|5|el hombre|man (volwassene)\n"
    "card|mujer|k6|forward|vocab|nouns|pool-2|6|la mujer|de vrouw\n"
    "card|hallarse|k7|forward|vocab|verbs|pool-3|7|hallarse|Zich bevinden\n"
    "card|perro|k8|forward|vocab|nouns|pool-3|8|el perro|de hond\n"
    "card|casa|k9|forward|vocab|nouns|pool-3|9|la casa|het huis\n"
    "card|gato|k10|forward|vocab|nouns|pool-3|10|el gato|de kat\n";

class SRSServiceTwins : public SRSServiceStorage {
protected:
  std::string DeckSource() const override { return kTwinDeck; }
};

TEST_F(SRSServiceTwins, AWrongOptionIsNeverAnAnswerTheCardAccepts) {
  Repository->UpdateDeckState(kUser, kDeck, CompletedPlacement(kDeck, 1));
  const TStringArray all = {"estar", "ser", "dar", "marido", "hombre", "mujer", "hallarse", "perro", "casa", "gato"};
  // Every card started and due later, but the one asked.
  const auto learned = [&](const std::string& AId, int32_t AStage, TDate ADue) {
    Repository->UpdateCardState(kUser, AId, {AId, AStage, 1, ADue, kToday - 1, 0, false, 1, 1});
  };
  for (const std::string& id : all) learned(id, 1, kToday + 10);
  // From stage 3 a card's own pool is asked first: a matching card there
  // would be one of the two options every time.
  const struct {
    const char* card;
    int32_t stage;
    TStringArray never;
  } cases[] = {
      {"estar", 3, {"ser", "hallarse"}},  // the answer's case and note; a variant
      {"estar", 9, {"ser", "hallarse"}},
      {"estar", 0, {"ser", "hallarse"}},
      {"ser", 3, {"estar"}},
      {"marido", 3, {"hombre"}},  // a variant's article against an answer's note
      {"marido", 5, {"hombre"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.card << " at stage " << c.stage);
    learned(c.card, c.stage, kToday);
    Service->StartSession(kUser, kDeck);
    const TSRSNextCardResult r = Next();
    ASSERT_EQ(r.CardId, c.card);
    ASSERT_EQ(r.DistractorIds.size(), 2u);
    for (const std::string& id : c.never)
      EXPECT_EQ(std::count(r.DistractorIds.begin(), r.DistractorIds.end(), id), 0) << id;
    learned(c.card, 1, kToday + 10);
  }
  // Only what the asked card accepts is left out: el marido's answer is no
  // answer to el hombre, so his pool gives him both of its other cards.
  learned("hombre", 3, kToday);
  Service->StartSession(kUser, kDeck);
  const TSRSNextCardResult r = Next();
  ASSERT_EQ(r.CardId, "hombre");
  TStringArray options = r.DistractorIds;
  std::sort(options.begin(), options.end());
  EXPECT_EQ(options, (TStringArray{"marido", "mujer"}));
}

// Two bands of twelve: the placement test samples a few cards of each, and
// the rest stay new.
std::string TwoBandDeck() {
  std::string source = "deck|es-nl|Spanish|Words|es|nl|1|12\n";
  for (int i = 1; i <= 24; ++i)
    source += Format("card|c%02d|k%02d|forward|vocab|nouns|pool-%c|%d|palabra %d|woord %d\n", i, i, i % 2 ? 'a' : 'b',
                     i, i, i);
  return source;
}

class SRSServiceOneLearnedCard : public SRSServiceStorage {
protected:
  std::string DeckSource() const override { return TwoBandDeck(); }
};

// A learner who missed the placement test and learned one card: once that
// card is due at stage 3 its wrong options are sought among started cards
// first, and it has none beside it. It is asked all the same, every day.
TEST_F(SRSServiceOneLearnedCard, IsAskedWhenDueAtStageThreeWithoutOtherStartedCards) {
  TSRSSubsystem* srs = New<TSRSSubsystem>(Root.get(), Adapter);
  TDate today = kToday;
  const auto startDay = [&](TDate ADay) {
    Clock.Advance(static_cast<int64_t>(ADay - today) * 24 * 3600 * 1000);
    today = ADay;
    srs->StartSession(kUser, kDeck);
  };
  const auto answer = [&](const TSRSNextCardResult& ACard, bool ARight) {
    srs->RecordAnswer(kUser, ACard.CardId, ARight ? ACard.CardId : ACard.DistractorIds.at(0), 2000);
  };

  // Day 1: every placement card missed, the encouragement card after them
  // answered, then one new card learned.
  srs->StartSession(kUser, kDeck);
  TSRSNextCardResult card = srs->GetNextCard(kUser, kDeck);
  for (; card.CardType == qtPlacement; card = srs->GetNextCard(kUser, kDeck)) answer(card, false);
  const TSRSDeckState placement = Adapter->ReadDeckState(kUser, kDeck);
  EXPECT_EQ(placement.PlacementStatus, psComplete);
  EXPECT_EQ(placement.FrontierBand, 2);
  EXPECT_TRUE(card.IsDopamineCard);
  answer(card, true);
  card = srs->GetNextCard(kUser, kDeck);
  ASSERT_EQ(card.CardType, qtNew);
  answer(card, true);
  const std::string learned = card.CardId;
  // Days 2 and 3: that card alone, reviewed.
  for (const TDate day : {kToday + 1, kToday + 2}) {
    startDay(day);
    card = srs->GetNextCard(kUser, kDeck);
    ASSERT_EQ(card.CardId, learned);
    answer(card, true);
  }
  const TSRSCardState reviewed = Adapter->ReadCardState(kUser, learned);
  ASSERT_EQ(reviewed.Stage, 3);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT count(*) FROM srs_card_state WHERE stage > 0"), "1");

  // The next two days of study: the day it is due and the day after.
  for (const TDate day : {reviewed.DueDate, reviewed.DueDate + 1}) {
    SCOPED_TRACE(testing::Message() << "day " << day - kToday + 1);
    startDay(day);
    EXPECT_EQ(srs->GetCardsDueToday(kUser, kDeck), 1);
    ASSERT_NO_THROW(card = srs->GetNextCard(kUser, kDeck));
    EXPECT_EQ(card.Status, ncsHasCard);
    EXPECT_EQ(card.CardId, learned);
    EXPECT_EQ(card.DistractorIds.size(), 2u);
  }
}

}  // namespace
}  // namespace Kova
