// The study-session service on real storage: the repository and the
// relational adapter over a deck file from the deck builder and a learner
// database in a temporary folder. Placement cards and their options, the same
// choices for the same session, a finished band that no longer blocks the
// learner, and refused writes that leave the stored rows as they were.
#include <algorithm>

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
  // Each write refused in turn: the record of the refusing table reads as before.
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
    const std::string table = c.table;
    if (table == "srs_deck_state") {
      EXPECT_EQ(Adapter->ReadDeckState(kUser, kDeck), deck);
    } else if (table == "srs_session_state") {
      EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck), session);
    } else {
      EXPECT_EQ(Adapter->ReadUserState(kUser), user);
    }
  }
  EXPECT_EQ(Rows("srs_user_state"), 0);
}

// An answer is one transaction: whichever of its writes is refused, the
// event, card, confusion, deck and session rows stay as they were, the event
// log gets no line, and the card stays pending.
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
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(Adapter->ReadCardState(kUser, r.CardId), card);
    EXPECT_EQ(Rows("srs_confusion_matrix"), confusions);
    EXPECT_EQ(Adapter->ReadDeckState(kUser, kDeck), deck);
    EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck), session);
    EXPECT_EQ(Service->SessionState(), session);
    // Still pending: the answer can be given again, and is then stored once.
    Service->RecordAnswer(kUser, r.CardId, r.CardId, 1500);
    EXPECT_EQ(Rows("srs_answer_events"), events + 1);
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(Adapter->ReadSessionState(kUser, kDeck).CardsDone, session.CardsDone + 1);
    EXPECT_EQ(Adapter->ReadCardState(kUser, r.CardId).TotalExposures, card.TotalExposures + 1);
  }
}

TEST_F(SRSServiceStorage, TheSubsystemNeedsAnAdapter) {
  const int owned = Root->OwnedObjectCount();
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { New<TSRSSubsystem>(Root.get(), nullptr); }),
                         "TSRSSubsystem.Create: Adapter is nil ("));
  EXPECT_EQ(Root->OwnedObjectCount(), owned);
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

}  // namespace
}  // namespace Kova
