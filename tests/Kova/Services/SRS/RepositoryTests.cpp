// The repository over the real engine and the relational adapter on real
// files: query translation, confusion counting, the deck cache, band
// progress, card copies, refused writes, and the rebuild of a learner's state
// from the event history, which lands whole or not at all.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Repository.Events.h"
#include "Kova.SRS.Repository.Queries.h"
#include "Kova.SRS.Repository.State.h"
#include "Kova.SRS.Repository.h"
#include "QueryText.h"
#include "RaisedMessage.h"
#include "SRSTestSupport.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

using Testing::QueryText;
using Testing::RaisedMessage;
using Testing::StartsWith;

const TDate Today = 46000;

// Opens the test storage and puts a real engine and repository over its adapter. Both belong to
// Root, so the raw pointers here are not deleted by the tests.
class SRSRepository : public Testing::TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    // Storage is opened before the repository is made, because the repository is handed Adapter
    // and refuses a nil one.
    Open();
    Engine = New<TSRSEngine>(Root.get());
    Repository = New<TSRSRepository>(Root.get(), Engine, Adapter);
  }

  // A stored answer event of user-1 in deck es-nl; its other fields as FullAnswerEvent's.
  void Answer(const std::string& AEventId, const std::string& ADeckId, const std::string& ACardId, bool ACorrect,
              const std::string& AChosen, int32_t AResponseTimeMs, const std::string& ASessionId = "sess-1",
              TDateTime ATimestamp = Today - 1 + 0.5) {
    // The event is freed when this helper returns, so a test looks at what was stored and not at
    // the object.
    TOwnedPtr<TSRSAnswerEvent> event(Testing::FullAnswerEvent(Root.get()));
    event->EventId = AEventId;
    event->DeckId = ADeckId;
    event->CardId = ACardId;
    event->Correct = ACorrect;
    event->ChosenAnswerId = AChosen;
    event->ResponseTimeMs = AResponseTimeMs;
    event->SessionId = ASessionId;
    event->TimestampUTC = ATimestamp;
    // The fraction is cut off, so the default time of 45999.5 falls on local day 45999, the day
    // before Today.
    event->LocalDate = static_cast<TDate>(static_cast<int64_t>(ATimestamp));
    Repository->AppendEvent(event.get());
  }

  // Holds all columns of all rows as one text, so comparing two calls shows a change in any field.
  std::string Table(const std::string& ATable) { return QueryText(UserConnection(), "SELECT * FROM " + ATable); }

  // Lives as long as the fixture, so windows that count back from the current day end at Today
  // throughout a test.
  Testing::TLocalDayClock Clock{Today};
  TSRSEngine* Engine = nullptr;
  TSRSRepository* Repository = nullptr;
};

TEST_F(SRSRepository, CreationNeedsEngineAndAdapter) {
  // Each creation is wrapped in a function so that it runs inside RaisedMessage, which catches the
  // assertion. Only the start of the message is compared, up to the opening bracket, as more text
  // follows it.
  const struct { const char* message; std::function<void()> create; } cases[] = {
      {"TSRSRepository.Create: Engine is nil", [&] { New<TSRSRepository>(Root.get(), nullptr, Adapter); }},
      {"TSRSRepository.Create: Adapter is nil", [&] { New<TSRSRepository>(Root.get(), Engine, nullptr); }},
      {"TSRSRepositoryEvents.Create: Adapter is nil", [&] { New<TSRSRepositoryEvents>(Root.get(), nullptr); }},
      {"TSRSRepositoryState.Create: Adapter is nil", [&] { New<TSRSRepositoryState>(Root.get(), nullptr); }},
      {"TSRSRepositoryQueries.Create: Adapter is nil", [&] { New<TSRSRepositoryQueries>(Root.get(), nullptr); }},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(StartsWith(RaisedMessage<EAssertionFailed>(c.create), std::string(c.message) + " (")) << c.message;
}

TEST_F(SRSRepository, CardQueryLeavesOutShownCardsOnlyWhenAsked) {
  Adapter->WriteCardState("user-1", "card-1", {"card-1", 2, 1, Today, Today});
  TSRSCardQuery query;
  query.UserId = "user-1";
  query.DeckId = "es-nl";
  // With -1 there is no upper stage: card-1, at stage 2, is still returned.
  query.MaxStage = -1;
  query.QueryDate = Today;
  EXPECT_EQ(Repository->QueryCards(query).size(), 2u);
  query.ExcludeShownToday = true;
  ASSERT_EQ(Repository->QueryCards(query).size(), 1u);
  EXPECT_EQ(Repository->QueryCards(query)[0].CardId, "card-2");
  // With no query date the filter drops nothing, even though ExcludeShownToday is still set, so
  // card-1 is back.
  query.QueryDate = 0;
  EXPECT_EQ(Repository->QueryCards(query).size(), 2u);
}

TEST_F(SRSRepository, DistractorQueryPassesItsPreferences) {
  Adapter->WriteConfusionEntry({"user-1", "card-1", "card-2", 2});
  TSRSDistractorQuery query;
  query.UserId = "user-1";
  query.DeckId = "es-nl";
  query.PreferConfused = true;
  // The deck holds card-1 and card-2. The target itself is not offered, and the candidate carries
  // its confusion count of 2.
  const TSRSDistractorCandidates expected = {{"card-2", "het huis", 2}};
  query.TargetCardId = "card-1";
  EXPECT_EQ(Repository->QueryDistractors(query), expected);
  query.ExcludeCardIds = {"card-2"};
  // With its only candidate excluded the query gives nothing; it does not fall back on the target
  // card.
  EXPECT_TRUE(Repository->QueryDistractors(query).empty());
}

TEST_F(SRSRepository, LeechesAndCountsAcrossDecks) {
  Adapter->WriteCardState("user-1", "card-1", {"card-1", 3, 4, Today - 1, 0, 5, true});
  Adapter->WriteCardState("user-1", "card-2", {"card-2", 1, 1, Today + 3});
  Adapter->WriteCardState("user-1", "elsewhere", {"elsewhere", 4, 9, Today});
  Adapter->WriteCardState("user-2", "card-2", {"card-2", 5, 9, Today, 0, 0, true});
  // The leech flag on card-2 belongs to user-2, so it does not show up for user-1.
  EXPECT_EQ(Repository->GetLeeches("user-1", "es-nl"), TStringArray{"card-1"});
  // Mastered cards are the deck's own; due cards those of every deck of the learner.
  EXPECT_EQ(Repository->GetMasteredCount("user-1", "es-nl", 3), 1);
  // card-1, due yesterday, and elsewhere, due today, make 2. card-2 is due in three days, and the
  // row of user-2 does not count.
  EXPECT_EQ(Repository->GetCardsDueToday("user-1", "es-nl", Today), 2);
}

TEST_F(SRSRepository, ConfusionsCountUpIgnoringCase) {
  Repository->UpdateConfusionEntry("user-1", "card-1", "card-2");
  Repository->UpdateConfusionEntry("user-1", "card-1", "card-2");
  // Stored with a capital and then counted with the id in lower case: the row found goes from 4 to
  // 5 and keeps its stored spelling, where an exact match would have added a second row.
  Adapter->WriteConfusionEntry({"user-1", "card-2", "Card-X", 4});
  Repository->UpdateConfusionEntry("user-1", "card-2", "card-x");
  EXPECT_EQ(Repository->GetCardConfusions("user-1", "card-1"),
            (TSRSConfusionEntries{TSRSConfusionEntry{"user-1", "card-1", "card-2", 2}}));
  EXPECT_EQ(Repository->GetCardConfusions("user-1", "card-2"),
            (TSRSConfusionEntries{TSRSConfusionEntry{"user-1", "card-2", "Card-X", 5}}));

  const struct { const char* message; const char* user; const char* card; const char* with; } invalid[] = {
      {"UpdateConfusionEntry: UserId is empty", "", "card-1", "card-2"},
      {"UpdateConfusionEntry: CardId is empty", "user-1", "", "card-2"},
      {"UpdateConfusionEntry: ConfusedWithId is empty", "user-1", "card-1", ""},
  };
  for (const auto& c : invalid) {
    const std::string message =
        RaisedMessage<EAssertionFailed>([&] { Repository->UpdateConfusionEntry(c.user, c.card, c.with); });
    EXPECT_TRUE(StartsWith(message, std::string(c.message) + " (")) << message;
  }
  // The rejected calls changed nothing; the count is still the 2 from the first two updates.
  EXPECT_EQ(Repository->GetCardConfusions("user-1", "card-1")[0].Count, 2);
}

// Only the ids are filled in, so two states made here differ in nothing but their session id.
TSRSSessionState Session(const std::string& ASessionId) {
  TSRSSessionState state;
  state.SessionId = ASessionId;
  state.UserId = "user-1";
  state.DeckId = "es-nl";
  return state;
}

// Each learner write through the repository, refused by the database: the
// error passes on and the stored rows stay as they were.
TEST_F(SRSRepository, RefusedWritesLeaveTheStoredRows) {
  // In each pair the first write stores a row and the second would change it. For the confusion
  // matrix the same call serves twice, since a repeat would raise the count from 1 to 2.
  const struct { const char* table; std::function<void()> first; std::function<void()> second; } cases[] = {
      {"srs_card_state", [&] { Repository->UpdateCardState("user-1", "card-1", {"card-1", 2, 3, Today}); },
       [&] { Repository->UpdateCardState("user-1", "card-1", {"card-1", 5, 8, Today + 9}); }},
      {"srs_user_state", [&] { Repository->UpdateUserState("user-1", {"user-1", {0.5, 0.4, 0.6, 9}, 2}); },
       [&] { Repository->UpdateUserState("user-1", {"user-1", {0.9, 0.8, 1, 9}, 3}); }},
      {"srs_deck_state",
       [&] { Repository->UpdateDeckState("user-1", "es-nl", {"user-1", "es-nl", psInProgress, 2, 3, {1}}); },
       [&] { Repository->UpdateDeckState("user-1", "es-nl", {"user-1", "es-nl", psComplete, 4, 4, {1, 2}}); }},
      {"srs_session_state", [&] { Repository->UpdateSessionState("user-1", "es-nl", Session("sess-1")); },
       [&] { Repository->UpdateSessionState("user-1", "es-nl", Session("sess-2")); }},
      {"srs_confusion_matrix", [&] { Repository->UpdateConfusionEntry("user-1", "card-1", "card-2"); },
       [&] { Repository->UpdateConfusionEntry("user-1", "card-1", "card-2"); }},
      {"srs_card_flags", [&] { Repository->IgnoreCard("user-1", "card-1"); },
       [&] { Repository->UnignoreCard("user-1", "card-1"); }},
  };
  // The order matters: the first write has to land before the triggers exist, and the text is
  // taken before the second. Both INSERT and UPDATE are refused, so the write fails whichever of
  // the two it uses.
  for (const auto& c : cases) {
    c.first();
    const std::string before = Table(c.table);
    RefuseWrites("INSERT", c.table);
    RefuseWrites("UPDATE", c.table);
    EXPECT_THROW(c.second(), EDatabaseError) << c.table;
    EXPECT_EQ(Table(c.table), before) << c.table;
  }
  // A refused flag leaves no flag behind.
  for (const auto& write : {std::function<void()>([&] { Repository->FlagCardImportant("user-1", "card-2"); }),
                            std::function<void()>([&] { Repository->FlagCardTooEasy("user-1", "card-2"); })})
    EXPECT_THROW(write(), EDatabaseError);
  // The triggers from the last case above are still in place and refuse these writes too. The one
  // row left is the ignore flag of card-1.
  EXPECT_EQ(Rows("srs_card_flags"), 1);
}

TEST_F(SRSRepository, FlagsSetOnlyTheFlag) {
  Repository->UpdateCardState("user-1", "card-1", {"card-1", 4, 6, Today});
  Repository->FlagCardTooEasy("user-1", "card-1");
  Repository->FlagCardImportant("user-1", "card-2");
  Repository->IgnoreCard("user-1", "card-2");
  Repository->UnignoreCard("user-1", "card-2");
  // Marking the card too easy leaves its stage, exposures and due date alone, and the next check
  // shows that no override event is recorded either.
  EXPECT_EQ(Repository->GetCardState("user-1", "card-1"), (TSRSCardState{"card-1", 4, 6, Today}));
  EXPECT_TRUE(Repository->GetAllOverrideEvents("user-1").empty());
  // Only rows without a deletion time count as flags that are set. card-2 was ignored and then
  // unignored, so its important flag is all that remains.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT card_uuid, flag FROM srs_card_flags WHERE deleted_at_utc IS NULL "
                                        "ORDER BY card_uuid, flag"),
            Format("card-1|%d; card-2|%d", int(cfTooEasy), int(cfImportant)));
}

TEST_F(SRSRepository, DecksAreCachedByExactId) {
  TSRSDeck* deck = Repository->LoadDeck("es-nl");
  ASSERT_NE(deck, nullptr);
  EXPECT_EQ(deck->Name, "Spanish");
  EXPECT_EQ(deck->TotalCards, 2);
  EXPECT_EQ(deck->BandSize, 50);
  // The same pointer, not just an equal deck: the second call is answered from the cache.
  EXPECT_EQ(Repository->LoadDeck("es-nl"), deck);
  // Another case is another key, which storage does not know.
  EXPECT_EQ(Repository->LoadDeck("ES-NL"), nullptr);
  EXPECT_EQ(Repository->LoadDeck("nope"), nullptr);
  // LoadDeck answers an unknown id with null, while GetBandProgress raises an error that names the
  // deck.
  EXPECT_EQ(RaisedMessage<ESRSConfigError>([&] { Repository->GetBandProgress("user-1", "nope"); }),
            "Deck not found: nope");
  // The cache holds a deck of the repository's own; the adapter's is freed.
  EXPECT_EQ(deck->Owner(), Repository);
  EXPECT_EQ(Adapter->OwnedObjectCount(), 0);
}

TEST_F(SRSRepository, BandProgress) {
  // Further decks beside es-nl in the deck file.
  ChangeDeck(
      "INSERT INTO deck_info (deck_uuid, name, total_cards, band_size) VALUES "
      "('d250', 'a', 250, 100), ('d200', 'b', 200, 100), ('d0', 'c', 250, 0), ('d1', 'd', 1, 100)");
  // The values after the status are the current band 2, the frontier band 3, the known bands, 4
  // samples done and 3 correct, as read back below. The other decks get no state, yet their bands
  // can still be counted.
  Repository->UpdateDeckState("user-1", "d250", {"user-1", "d250", psInProgress, 2, 3, {1, 2}, 4, 3});
  const struct { const char* deck; int32_t bands; } cases[] = {{"d250", 3}, {"d200", 2}, {"d0", 0}, {"d1", 1}};
  // Bands are the cards divided by the band size, rounded up: 250 by 100 gives 3, 200 by 100 gives
  // 2 and 1 by 100 gives 1. A band size of 0 gives 0 bands.
  for (const auto& c : cases) EXPECT_EQ(Repository->GetBandProgress("user-1", c.deck).TotalBands, c.bands) << c.deck;

  const TSRSBandProgress progress = Repository->GetBandProgress("user-1", "d250");
  EXPECT_EQ(progress.KnownBands, (TIntegerArray{1, 2}));
  EXPECT_EQ(progress.CurrentBand, 2);
  EXPECT_EQ(progress.FrontierBand, 3);
  EXPECT_EQ(progress.PlacementStatus, psInProgress);
  EXPECT_EQ(progress.BandSamplesDone, 4);
  EXPECT_EQ(progress.BandCorrectCount, 3);
}

TEST_F(SRSRepository, CardsAreCopiesOfTheRepository) {
  EXPECT_EQ(Repository->ReadCard("es-nl", "card-9"), nullptr);
  // Taken before the read, so that an adapter card left behind would show as a higher count at the
  // end.
  const int32_t adapterObjects = Adapter->OwnedObjectCount();
  TSRSCard* card = Repository->ReadCard("es-nl", "card-2");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Owner(), Repository);
  // Text and tags have to be in the copy itself, because the adapter's card is already freed when
  // ReadCard returns.
  EXPECT_EQ(card->Answer.Text, "het huis");
  EXPECT_EQ(card->Tags, TStringArray{"home"});
  // The adapter's own card is gone again.
  EXPECT_EQ(Adapter->OwnedObjectCount(), adapterObjects);
}

TEST_F(SRSRepository, RebuildOfALearnerWithoutEventsWritesOnlyTheLearnerState) {
  Repository->RecalculateAllState("user-1");
  // The learner row is written even with no history, with an empty retention rate and no sessions.
  EXPECT_EQ(Repository->GetUserState("user-1"), (TSRSUserState{"user-1", {}, 0}));
  EXPECT_EQ(Rows("srs_user_state"), 1);
  for (const char* table : {"srs_card_state", "srs_deck_state", "srs_confusion_matrix"})
    EXPECT_EQ(Rows(table), 0) << table;
}

TEST_F(SRSRepository, RebuildRecountsAndSetsTheBaselines) {
  // Stored before: a confusion count the history disagrees with, a pair the
  // history lacks, a card without events, and a deck state with placement.
  Adapter->WriteConfusionEntry({"user-1", "card-2", "card-1", 7});
  // No event below confuses these two cards. The rebuild rewrites only the pairs it counts, so
  // this row is expected to stay at 5.
  Adapter->WriteConfusionEntry({"user-1", "card-2", "card-9", 5});
  Adapter->WriteCardState("user-1", "card-9", {"card-9", 4, 10, Today + 5});
  Repository->UpdateDeckState("user-1", "es-nl", {"user-1", "es-nl", psInProgress, 2, 3, {1}, 4, 3, 0, 999});

  // es-nl: three wrong answers choosing card-1, times 1000, 0, 3000, 2000.
  Answer("e1", "es-nl", "card-2", false, "card-1", 1000, "sess-1");
  // The session id differs from that of e1 only in case and must not count as another session.
  Answer("e2", "es-nl", "card-2", false, "card-1", 0, "SESS-1");
  Answer("e3", "es-nl", "card-2", false, "card-1", 3000, "sess-2", Today - 6 + 0.5);
  // Day Today - 7 lies just outside the seven days that end at Today, while e3 on Today - 6 is the
  // oldest day inside. A right answer also adds no confusion pair.
  Answer("e4", "es-nl", "card-1", true, "card-1", 2000, "sess-3", Today - 7 + 0.5);
  // fr-nl: every time 0; "card-1|x" is an id holding the separator a joined pair would use.
  Answer("e5", "fr-nl", "card-1|x", false, "card-2", 0);
  // Joined with a bar, this pair and that of e5 would both read card-1|x|card-2 and be merged into
  // one count of 2.
  Answer("e6", "fr-nl", "card-1", false, "x|card-2", 0);

  Repository->RecalculateAllState("user-1");
  // The count for card-2 and card-1 becomes 3, replacing the stored 7 instead of adding to it. The
  // first two rows look alike only because QueryText also joins columns with a bar; the two
  // lookups that follow tell them apart.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT card_uuid, confused_with_uuid, count FROM srs_confusion_matrix "
                                        "ORDER BY card_uuid, confused_with_uuid"),
            "card-1|x|card-2|1; card-1|x|card-2|1; card-2|card-1|3; card-2|card-9|5");
  EXPECT_EQ(Repository->GetCardConfusions("user-1", "card-1|x"),
            (TSRSConfusionEntries{TSRSConfusionEntry{"user-1", "card-1|x", "card-2", 1}}));
  EXPECT_EQ(Repository->GetCardConfusions("user-1", "card-1"),
            (TSRSConfusionEntries{TSRSConfusionEntry{"user-1", "card-1", "x|card-2", 1}}));

  TSRSDeckState esNl = Repository->GetDeckState("user-1", "es-nl");
  // The median of the positive times 1000, 2000 and 3000, whether the answer was right or wrong.
  // With the 0 of e2 among them, the midpoint of four values would be 1500.
  EXPECT_EQ(esNl.RollingMedianResponseTimeMs, 2000);
  // Placement cannot be read from the events, so the known bands, current band and sample count
  // must come through the rebuild as they were stored.
  EXPECT_EQ(esNl.KnownBands, TIntegerArray{1});
  EXPECT_EQ(esNl.CurrentBand, 2);
  EXPECT_EQ(esNl.BandSamplesDone, 4);
  // No answer in fr-nl has a usable time, so the baseline is 0, but the deck still gets a state
  // row of its own.
  EXPECT_EQ(Repository->GetDeckState("user-1", "fr-nl").RollingMedianResponseTimeMs, 0);
  EXPECT_EQ(Rows("srs_deck_state"), 2);

  // Sessions of the last seven days by id in any case: sess-1 and sess-2; sess-3 is older.
  const TSRSUserState user = Repository->GetUserState("user-1");
  EXPECT_EQ(user.SessionsLast7d, 2);
  // The sample counts learners, and a rebuild covers just one.
  EXPECT_EQ(user.RetentionRate30d.SampleSize, 1);

  // Card states are the replay's; a card without events keeps its state.
  EXPECT_EQ(Repository->GetCardState("user-1", "card-2").TotalExposures, 3);
  // card-9 has no events, so the replay has nothing to put in place of its state.
  EXPECT_EQ(Repository->GetCardState("user-1", "card-9"), (TSRSCardState{"card-9", 4, 10, Today + 5}));
}

TEST_F(SRSRepository, RebuildThatFailsLeavesTheEarlierStateWhole) {
  Adapter->WriteConfusionEntry({"user-1", "card-2", "card-1", 7});
  Adapter->WriteCardState("user-1", "card-2", {"card-2", 5, 20, Today + 9});
  Repository->UpdateUserState("user-1", {"user-1", {0.5, 0.4, 0.6, 9}, 4});
  Answer("e1", "es-nl", "card-2", false, "card-1", 1000);
  Answer("e2", "es-nl", "card-2", false, "card-1", 2000);
  const char* const learnerTables[] = {"srs_card_state", "srs_confusion_matrix", "srs_user_state", "srs_deck_state"};
  std::map<std::string, std::string> before;
  // Taken after the answers are appended, so that any later difference comes from the rebuild
  // alone.
  for (const char* table : learnerTables) before[table] = Table(table);

  // The deck baseline, the rebuild's last write, is refused.
  const int32_t adapterObjects = Adapter->OwnedObjectCount();
  RefuseWrites("INSERT", "srs_deck_state");
  EXPECT_THROW(Repository->RecalculateAllState("user-1"), EDatabaseError);
  // By the time the deck write is refused, the other tables have had their new rows written. Equal
  // text shows that those writes were undone as well, not just the refused one.
  for (const char* table : learnerTables) EXPECT_EQ(Table(table), before[table]) << table;
  // The events read for the rebuild are freed again.
  EXPECT_EQ(Adapter->OwnedObjectCount(), adapterObjects);

  // With the trigger gone the same call succeeds and the count goes from 7 to 2, so the failed run
  // left nothing behind that blocks a retry.
  UserConnection().Execute("DROP TRIGGER refuse_INSERT_srs_deck_state");
  Repository->RecalculateAllState("user-1");
  EXPECT_EQ(Repository->GetCardConfusions("user-1", "card-2")[0].Count, 2);
}

TEST_F(SRSRepository, AtomicWritesKeepAllOrNothing) {
  Adapter->WriteCardState("user-1", "card-1", {"card-1", 1});
  // The error is thrown after both writes, so there is something to undo: an existing row that was
  // changed and a new one that was added.
  const auto writeBoth = [&](int32_t AStage, bool AFail) {
    Adapter->WriteAtomically([&] {
      Adapter->WriteCardState("user-1", "card-1", {"card-1", AStage});
      Adapter->WriteCardState("user-1", "card-2", {"card-2", AStage});
      if (AFail) throw ESRSConfigError("stop");
    });
  };
  EXPECT_EQ(RaisedMessage<ESRSConfigError>([&] { writeBoth(3, true); }), "stop");
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1").Stage, 1);
  // An empty CardId is how a read reports that no state is stored, so the new row of card-2 is
  // gone as well.
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-2").CardId, "");
  writeBoth(4, false);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1").Stage, 4);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-2").Stage, 4);
  // Nested: an inner failure caught inside undoes only the inner writes.
  Adapter->WriteAtomically([&] {
    Adapter->WriteCardState("user-1", "card-1", {"card-1", 5});
    // The error is caught inside the outer function. If it got out, the outer write of stage 5
    // would be undone too.
    EXPECT_THROW(writeBoth(6, true), ESRSConfigError);
  });
  // Stage 5 is the outer write, made before the inner one failed. card-2 was written only by the
  // inner call and so keeps the 4 from before, not the 6.
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1").Stage, 5);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-2").Stage, 4);
}

}  // namespace
}  // namespace Kova
