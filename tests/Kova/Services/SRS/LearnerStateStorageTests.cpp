// The learner's own records on a real learner database: defaults for what
// was never written, one row per key rewritten in place, the checks before
// any write, writes that fail without losing the stored row, and card flags
// that can be removed and set again.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "QueryText.h"
#include "RaisedMessage.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

using Testing::QueryText;
using Testing::RaisedMessage;
using Testing::StartsWith;

TSRSUserState UserState(const std::string& AUserId, double ARate, int32_t ASessions) {
  return {AUserId, {ARate, ARate - 0.1, ARate + 0.1, 40}, ASessions};
}

// ABand 3 gives the neighbouring values 3 and 4, so two versions of a state differ in both and an
// exchange of the two shows. The band list is the same in each version.
TSRSDeckState DeckState(const std::string& AUserId, const std::string& ADeckId, int32_t ABand) {
  return {AUserId, ADeckId, psInProgress, ABand, ABand + 1, {1, 2, 5}, 3, 2, 1, 1800, 9000};
}

// ACards has to be at least 1 for the counts to make sense: 10 gives session id sess-10 with 10
// cards done, 9 correct and 1 wrong.
TSRSSessionState SessionState(const std::string& AUserId, const std::string& ADeckId, int32_t ACards) {
  TSRSSessionState state;
  state.SessionId = Format("sess-%d", ACards);
  state.UserId = AUserId;
  state.DeckId = ADeckId;
  // Quarters and sixteenths of a day have exact binary values, so the times can be compared for
  // equality after a round trip.
  state.StartedAt = 46000.25;
  state.LastActivityTimestamp = 46000.3125;
  state.CardsDone = ACards;
  state.CorrectCount = ACards - 1;
  state.WrongCount = 1;
  state.NewCardsIntroduced = 2;
  state.DueCardsReviewed = 3;
  // Larger than 32 bits can hold, so a column or conversion that narrows the value would fail the
  // comparison.
  state.TotalResponseTimeMs = 5000000000;
  state.ConsecutiveMisses = 1;
  state.DopamineThreshold = 3;
  state.LastCategory = "nouns";
  state.ConsecutiveSameCategory = 2;
  state.CorrectByCardType = {ACards - 1, 0, 0, 0, 0, 0};
  state.TotalByCardType = {ACards, 0, 0, 0, 0, 0};
  // Adds up to the 5000000000 above, with one element that needs 64 bits by itself, which tests
  // the JSON text as well.
  state.RTSumByCardType = {4999999999, 1, 0, 0, 0, 0};
  return state;
}

class SRSLearnerStateStorage : public Testing::TStorageTest {
protected:
  // One writer of each learner record: version 1 or 2 of its values, and the
  // stored record's equality with that version.
  struct TRecordKind {
    // Goes into the SQL text through Format and also labels a failed expectation inside the loops.
    const char* Table;
    std::function<void(int32_t)> Write;
    // Compares the whole record, so a single field lost or left from the other version makes it
    // false.
    std::function<bool(int32_t)> ReadsAs;
  };
  // Versions 1 and 2 differ in all fields but the card id and the fixed 45990, so a partly applied
  // rewrite cannot pass for either. AValue 2 gives 2, 4, 46002, 45990, 2, true, 6 and 2.
  static TSRSCardState CardState(int32_t AValue) {
    return {"card-1", AValue, 2 * AValue, 46000.0 + AValue, 45990.0, AValue, AValue > 1, 3 * AValue, AValue};
  }
  std::vector<TRecordKind> RecordKinds() {
    // The written ids differ from the expected ones on purpose. Version 2 of the user state
    // carries USER-1 and the deck state carries the learner someone, yet both must read back as
    // user-1, the argument. A record kind added here is taken up by the tests that loop over the
    // kinds, and needs an entry in the readsNothing map as well.
    return {
        {"srs_user_state",
         [this](int32_t v) { Adapter->WriteUserState("user-1", UserState(v == 1 ? "user-1" : "USER-1", 0.5 * v, v)); },
         [this](int32_t v) { return Adapter->ReadUserState("user-1") == UserState("user-1", 0.5 * v, v); }},
        {"srs_deck_state",
         [this](int32_t v) { Adapter->WriteDeckState("user-1", "es-nl", DeckState("someone", "es-nl", v)); },
         [this](int32_t v) { return Adapter->ReadDeckState("user-1", "es-nl") == DeckState("user-1", "es-nl", v); }},
        {"srs_session_state",
         [this](int32_t v) {
           // Version 1 is session sess-10 with 10 cards, version 2 is sess-20 with 20, written
           // with the learner's id in another letter case.
           Adapter->WriteSessionState("user-1", "es-nl", SessionState(v == 1 ? "user-1" : "User-1", "es-nl", 10 * v));
         },
         [this](int32_t v) {
           return Adapter->ReadSessionState("user-1", "es-nl") == SessionState("user-1", "es-nl", 10 * v);
         }},
        {"srs_card_state",
         [this](int32_t v) { Adapter->WriteCardState("user-1", "card-1", CardState(v)); },
         [this](int32_t v) { return Adapter->ReadCardState("user-1", "card-1") == CardState(v); }},
        {"srs_confusion_matrix",
         [this](int32_t v) { Adapter->WriteConfusionEntry({"user-1", "card-1", "card-2", 3 * v}); },
         [this](int32_t v) {
           const TSRSConfusionEntries entries = Adapter->ReadCardConfusions("user-1", "card-1");
           // The size check comes first: it guards the index and also fails when a rewrite added a
           // second row. The expected counts are 3 and then 6, so the second write replaces the
           // count and does not add to it.
           return entries.size() == 1 && entries[0] == TSRSConfusionEntry{"user-1", "card-1", "card-2", 3 * v};
         }},
    };
  }
  // The deck's candidates left when ignored cards are excluded.
  int32_t CandidatesNotIgnored() {
    TSRSStorageFilter filter;
    filter.ExcludeIgnored = true;
    return static_cast<int32_t>(Adapter->ReadCardCandidates("user-1", "es-nl", filter).size());
  }
};

TEST_F(SRSLearnerStateStorage, RecordsNeverWrittenReadAsDefaults) {
  Open();
  EXPECT_EQ(Adapter->ReadUserState("user-1"), TSRSUserState());
  // A missing deck state is expected with its key filled in, unlike the user and session states,
  // which read as plain defaults.
  TSRSDeckState deck;
  deck.UserId = "user-1";
  deck.DeckId = "es-nl";
  EXPECT_EQ(Adapter->ReadDeckState("user-1", "es-nl"), deck);
  EXPECT_EQ(Adapter->ReadSessionState("user-1", "es-nl"), TSRSSessionState());
  EXPECT_TRUE(Adapter->ReadCardConfusions("user-1", "card-1").empty());

  // Another learner's or deck's rows are no match.
  Adapter->WriteUserState("user-2", UserState("user-2", 0.5, 1));
  // Shares the learner but not the deck, while the session below shares the deck but not the
  // learner. A lookup that used half of the key would find one of them.
  Adapter->WriteDeckState("user-1", "other", DeckState("user-1", "other", 4));
  Adapter->WriteSessionState("user-2", "es-nl", SessionState("user-2", "es-nl", 5));
  EXPECT_EQ(Adapter->ReadUserState("user-1"), TSRSUserState());
  EXPECT_EQ(Adapter->ReadDeckState("user-1", "es-nl"), deck);
  EXPECT_EQ(Adapter->ReadSessionState("user-1", "es-nl"), TSRSSessionState());
}

TEST_F(SRSLearnerStateStorage, EachRecordIsOneRowPerKeyRewrittenInPlace) {
  Open();
  for (const TRecordKind& kind : RecordKinds()) {
    kind.Write(1);
    EXPECT_TRUE(kind.ReadsAs(1)) << kind.Table;
    // There is no WHERE clause: this relies on the table holding the one row just written.
    const std::string uuid = QueryText(UserConnection(), Format("SELECT uuid FROM %s", kind.Table));
    // Moves both times far into the past. Two writes in quick succession could otherwise carry the
    // same time, and nothing would show whether the rewrite touched created_at_utc or left
    // modified_at_utc alone.
    UserConnection().Execute(Format("UPDATE %s SET created_at_utc = 1000, modified_at_utc = 1000", kind.Table));

    // The second write's ids may differ in letter case; the row keeps the arguments.
    kind.Write(2);
    EXPECT_TRUE(kind.ReadsAs(2)) << kind.Table;
    // The same uuid and the old creation time show an update and not a delete followed by an
    // insert. A second row would add to the text and fail this as well.
    EXPECT_EQ(QueryText(UserConnection(), Format("SELECT uuid, created_at_utc, user_uuid FROM %s", kind.Table)),
              uuid + "|1000|user-1")
        << kind.Table;
    EXPECT_GT(std::stoll(QueryText(UserConnection(), Format("SELECT modified_at_utc FROM %s", kind.Table))), 1000)
        << kind.Table;
  }
  // Lists as compact JSON array text.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT known_bands FROM srs_deck_state"), "[1,2,5]");
  EXPECT_EQ(QueryText(UserConnection(), "SELECT rt_sum_by_card_type FROM srs_session_state"),
            "[4999999999,1,0,0,0,0]");
}

// A record read again follows its row as another connection (another
// process) changed or removed it, or as a write of its was rolled back.
TEST_F(SRSLearnerStateStorage, ARecordReadAgainFollowsItsRowChangedBehindTheAdapter) {
  Open();
  // A second connection to the learner database. The adapter is not told of what it changes and
  // has to find out from the database.
  TDatabaseConnection& behind = *OpenUserStore()->GetSchema().GetProvider()->Connection();
  TSRSDeckState noDeck;
  noDeck.UserId = "user-1";
  noDeck.DeckId = "es-nl";
  // Must have an entry for each table in RecordKinds, since at() throws for a missing key.
  const std::map<std::string, std::function<bool()>> readsNothing{
      {"srs_user_state", [&] { return Adapter->ReadUserState("user-1") == TSRSUserState(); }},
      {"srs_deck_state", [&] { return Adapter->ReadDeckState("user-1", "es-nl") == noDeck; }},
      {"srs_session_state", [&] { return Adapter->ReadSessionState("user-1", "es-nl") == TSRSSessionState(); }},
      {"srs_card_state", [&] { return Adapter->ReadCardState("user-1", "card-1") == TSRSCardState(); }},
      {"srs_confusion_matrix", [&] { return Adapter->ReadCardConfusions("user-1", "card-1").empty(); }}};
  for (const TRecordKind& kind : RecordKinds()) {
    const std::string table = kind.Table;
    kind.Write(1);
    // This read matters beyond its check: it lets the adapter remember the row before the row is
    // changed behind it.
    ASSERT_TRUE(kind.ReadsAs(1)) << table;

    // Another learner's row now, under the same uuid.
    behind.Execute(Format("UPDATE %s SET user_uuid = 'user-2'", table));
    // The uuid is unchanged here, so finding the row by its uuid is not enough; its learner has to
    // be compared too.
    EXPECT_TRUE(readsNothing.at(table)()) << table;
    // Its own again, under another uuid.
    behind.Execute(Format("UPDATE %s SET user_uuid = 'user-1', uuid = 'moved'", table));
    // Now the key is right and the uuid is new, so the adapter has to search by key again. The
    // write that follows must reach this moved row.
    EXPECT_TRUE(kind.ReadsAs(1)) << table;
    kind.Write(2);
    EXPECT_TRUE(kind.ReadsAs(2)) << table;
    behind.Execute(Format("DELETE FROM %s", table));
    EXPECT_TRUE(readsNothing.at(table)()) << table;

    // A row inserted, then rolled back with the rest of its transaction.
    EXPECT_THROW(Adapter->WriteAtomically([&] {
      // The row was deleted just above, so this is an insert, and the rollback leaves no row at
      // all.
      kind.Write(1);
      throw EDatabaseError("refused", 1);
    }),
                 EDatabaseError);
    EXPECT_EQ(Rows(table), 0) << table;
    // The adapter itself wrote this record a moment ago, so it must drop what it remembers of a
    // write that was rolled back.
    EXPECT_TRUE(readsNothing.at(table)()) << table;
    // Has to insert again. An update aimed at the row that was rolled back would change nothing
    // and lose the record.
    kind.Write(2);
    EXPECT_TRUE(kind.ReadsAs(2)) << table;
    EXPECT_EQ(Rows(table), 1) << table;
  }
}

// A deck state written again unchanged leaves its row alone (no row written),
// but only while the adapter knows the row holds it: a state a missing row
// reads as is still stored, and a row changed behind the adapter or a write
// undone with its transaction is written again.
TEST_F(SRSLearnerStateStorage, AnUnchangedDeckStateIsWrittenOnlyWhenItsRowMayDiffer) {
  Open();
  TDatabaseConnection& behind = *OpenUserStore()->GetSchema().GetProvider()->Connection();
  // Returns how many rows one write of the state cost. The counter is read through the class and
  // not through a connection, so no other write may come between the two readings.
  const auto rowsWritten = [&](const TSRSDeckState& AState) {
    const uint64_t before = TDatabaseConnection::StatementCounts().RowsWritten;
    Adapter->WriteDeckState("user-1", "es-nl", AState);
    return TDatabaseConnection::StatementCounts().RowsWritten - before;
  };
  TSRSDeckState missing;
  missing.UserId = "user-1";
  missing.DeckId = "es-nl";
  // Reading first gives the adapter the default state for this key. The next write passes an equal
  // state, and a plain comparison with the last one read would wrongly skip it.
  ASSERT_EQ(Adapter->ReadDeckState("user-1", "es-nl"), missing);
  EXPECT_GT(rowsWritten(missing), 0u);
  EXPECT_EQ(Rows("srs_deck_state"), 1);

  const TSRSDeckState state = DeckState("user-1", "es-nl", 3);
  EXPECT_GT(rowsWritten(state), 0u);
  // The one case that may be skipped: the adapter wrote this same state last and the row has not
  // changed since.
  EXPECT_EQ(rowsWritten(state), 0u);
  // Makes the row differ from what the adapter last wrote, so the same state has to be stored
  // again to bring the band back from 7 to 3.
  behind.Execute("UPDATE srs_deck_state SET current_band = 7");
  EXPECT_GT(rowsWritten(state), 0u);
  EXPECT_EQ(Adapter->ReadDeckState("user-1", "es-nl"), state);
  EXPECT_THROW(Adapter->WriteAtomically([&] {
    // Band 4 is written and then undone, so the row is back at band 3 while the adapter's last
    // write was band 4.
    Adapter->WriteDeckState("user-1", "es-nl", DeckState("user-1", "es-nl", 4));
    throw EDatabaseError("refused", 1);
  }),
               EDatabaseError);
  // The row holds this state already, but after the rollback the adapter may not rely on that, so
  // a write is expected.
  EXPECT_GT(rowsWritten(state), 0u);
  // Read over the other connection, which shows that the value was committed.
  EXPECT_EQ(QueryText(behind, "SELECT current_band FROM srs_deck_state"), "3");
}

// A write goes through the row it last found or wrote only while that row
// still holds the key: one that another connection gave another learner or
// card keeps its values.
TEST_F(SRSLearnerStateStorage, AWriteNeverLandsInARememberedRowThatNowHoldsAnotherKey) {
  Open();
  TDatabaseConnection& behind = *OpenUserStore()->GetSchema().GetProvider()->Connection();
  for (const TRecordKind& kind : RecordKinds()) {
    const std::string table = kind.Table;
    kind.Write(1);
    behind.Execute(Format("UPDATE %s SET user_uuid = 'user-2'", table));
    const std::string othersRow = Format("SELECT * FROM %s WHERE user_uuid = 'user-2'", table);
    // Takes all columns, so a changed time or uuid in the other learner's row would be noticed
    // too.
    const std::string others = QueryText(UserConnection(), othersRow);
    kind.Write(2);
    EXPECT_EQ(QueryText(UserConnection(), othersRow), others) << table;
    EXPECT_TRUE(kind.ReadsAs(2)) << table;
    // The moved row and a new one for user-1: the second write has to insert, since its key no
    // longer has a row.
    EXPECT_EQ(Rows(table), 2) << table;
  }
  const TSRSCardState first{"card-1", 4, 9, 46009.0, 46000.0, 0, false, 6, 4};
  const TSRSCardState second{"card-1", 5, 20, 46020.0, 46001.0, 0, false, 7, 5};
  Adapter->WriteCardState("user-1", "card-1", first);
  // Changes both rows that the loop and the write above left in the table. Their keys stay
  // distinct because they belong to different learners.
  behind.Execute("UPDATE srs_card_state SET card_uuid = 'card-2'");
  Adapter->WriteCardState("user-1", "card-1", second);
  // The moved row must still hold the first state's values, and the id it reads back with comes
  // from the row.
  TSRSCardState moved = first;
  moved.CardId = "card-2";
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-2"), moved);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), second);
}

// A card without a state among the learner's states read is written
// straight in, unless another connection has added its row since.
TEST_F(SRSLearnerStateStorage, AFirstStateFindsTheRowAnotherConnectionAddedSinceTheStatesWereRead) {
  Open();
  TDatabaseConnection& behind = *OpenUserStore()->GetSchema().GetProvider()->Connection();
  // This read is part of the setup: from it the adapter learns that card-1 has no state, which the
  // insert below makes out of date.
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), TSRSCardState());
  behind.Execute(
      "INSERT INTO srs_card_state (uuid, user_uuid, card_uuid, stage) VALUES ('theirs', 'user-1', 'card-1', 7)");
  Adapter->WriteCardState("user-1", "card-1", CardState(2));
  EXPECT_EQ(Rows("srs_card_state"), 1);
  // The other connection's uuid remains and its stage 7 has become 2, so the write updated the row
  // it found and did not add a duplicate.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT uuid, stage FROM srs_card_state"), "theirs|2");
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), CardState(2));

  // The opposite case: card-2 really has no row, so its first state is a plain insert and makes
  // the second row.
  TSRSCardState second = CardState(1);
  second.CardId = "card-2";
  Adapter->WriteCardState("user-1", "card-2", second);
  EXPECT_EQ(Rows("srs_card_state"), 2);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-2"), second);
}

TEST_F(SRSLearnerStateStorage, ConfusionsAreListedByLearnerAndCard) {
  Open();
  Adapter->WriteConfusionEntry({"user-1", "card-1", "card-2", 3});
  Adapter->WriteConfusionEntry({"user-1", "card-1", "card-3", 1});
  // The same two cards the other way round. The direction counts, so this one belongs to card-2's
  // list and must not appear in card-1's.
  Adapter->WriteConfusionEntry({"user-1", "card-2", "card-1", 7});
  Adapter->WriteConfusionEntry({"user-2", "card-1", "card-2", 9});
  const TSRSConfusionEntries entries = Adapter->ReadCardConfusions("user-1", "card-1");
  ASSERT_EQ(entries.size(), 2u);
  // The entries are compared by position, so this also fixes the order of the list: card-2 before
  // card-3.
  EXPECT_EQ(entries[0], (TSRSConfusionEntry{"user-1", "card-1", "card-2", 3}));
  EXPECT_EQ(entries[1], (TSRSConfusionEntry{"user-1", "card-1", "card-3", 1}));
}

TEST_F(SRSLearnerStateStorage, WritesCheckTheirIdsBeforeTouchingTheDatabase) {
  Open();
  const TSRSSessionState session = SessionState("user-1", "es-nl", 1);
  // A valid session with just the two ids replaced, so that a refusal can come only from the ids.
  const auto sessionWith = [&](const char* AUser, const char* ADeck) {
    TSRSSessionState state = session;
    state.UserId = AUser;
    state.DeckId = ADeck;
    return state;
  };
  // Each entry pairs a refused call with the start of its message. An empty id also differs from
  // the other id, so the messages show that the check for empty comes before the check for a
  // mismatch. No entry covers a deck state's own UserId: RecordKinds writes one that differs from
  // the argument, and it is accepted.
  const struct { std::function<void()> write; const char* message; } refused[] = {
      {[&] { Adapter->WriteUserState("", UserState("user-1", 0.5, 1)); }, "WriteUserState: UserId is empty"},
      {[&] { Adapter->WriteUserState("user-1", UserState("", 0.5, 1)); }, "WriteUserState: State.UserId is empty"},
      {[&] { Adapter->WriteUserState("user-1", UserState("user-2", 0.5, 1)); }, "WriteUserState: UserId mismatch"},
      {[&] { Adapter->WriteDeckState("", "es-nl", DeckState("user-1", "es-nl", 1)); },
       "WriteDeckState: UserId is empty"},
      {[&] { Adapter->WriteDeckState("user-1", "", DeckState("user-1", "es-nl", 1)); },
       "WriteDeckState: DeckId is empty"},
      {[&] { Adapter->WriteDeckState("user-1", "es-nl", DeckState("user-1", "", 1)); },
       "WriteDeckState: State.DeckId is empty"},
      {[&] { Adapter->WriteDeckState("user-1", "es-nl", DeckState("user-1", "es-de", 1)); },
       "WriteDeckState: DeckId mismatch"},
      {[&] { Adapter->WriteSessionState("", "es-nl", session); }, "WriteSessionState: UserId is empty"},
      {[&] { Adapter->WriteSessionState("user-1", "", session); }, "WriteSessionState: DeckId is empty"},
      {[&] { Adapter->WriteSessionState("user-1", "es-nl", sessionWith("", "es-nl")); },
       "WriteSessionState: State.UserId is empty"},
      {[&] { Adapter->WriteSessionState("user-1", "es-nl", sessionWith("user-1", "")); },
       "WriteSessionState: State.DeckId is empty"},
      {[&] { Adapter->WriteSessionState("user-1", "es-nl", sessionWith("user-2", "es-nl")); },
       "WriteSessionState: UserId mismatch"},
      {[&] { Adapter->WriteSessionState("user-1", "es-nl", sessionWith("user-1", "es-de")); },
       "WriteSessionState: DeckId mismatch"},
      {[&] { Adapter->WriteConfusionEntry({"", "card-1", "card-2", 1}); }, "WriteConfusionEntry: UserId is empty"},
      {[&] { Adapter->WriteConfusionEntry({"user-1", "", "card-2", 1}); }, "WriteConfusionEntry: CardId is empty"},
      {[&] { Adapter->WriteConfusionEntry({"user-1", "card-1", "", 1}); },
       "WriteConfusionEntry: ConfusedWithId is empty"},
      {[&] { Adapter->WriteCardFlag("", "card-1", cfIgnored); }, "WriteCardFlag: UserId is empty"},
      {[&] { Adapter->WriteCardFlag("user-1", "", cfIgnored); }, "WriteCardFlag: CardId is empty"},
      {[&] { Adapter->RemoveCardFlag("", "card-1", cfIgnored); }, "RemoveCardFlag: UserId is empty"},
      {[&] { Adapter->RemoveCardFlag("user-1", "", cfIgnored); }, "RemoveCardFlag: CardId is empty"},
  };
  // The added space and bracket mark the end of the message text, so a longer message that merely
  // starts the same way does not match.
  for (const auto& r : refused)
    EXPECT_TRUE(StartsWith(RaisedMessage(r.write), std::string(r.message) + " (")) << r.message;
  // Shows that none of the refused calls had already written a row when it raised.
  for (const char* table : {"srs_user_state", "srs_deck_state", "srs_session_state", "srs_confusion_matrix",
                            "srs_card_flags"})
    EXPECT_EQ(Rows(table), 0) << table;
}

TEST_F(SRSLearnerStateStorage, AFailedRewriteKeepsTheStoredRecordAndRaises) {
  Open();
  for (const TRecordKind& kind : RecordKinds()) {
    kind.Write(1);
    // Set up after version 1 is stored, because only the rewrite is meant to fail.
    RefuseWrites("UPDATE", kind.Table);
    EXPECT_THROW(kind.Write(2), EDatabaseError) << kind.Table;
    EXPECT_TRUE(kind.ReadsAs(1)) << kind.Table;
    // The failed update must not be followed by an insert as a second attempt.
    EXPECT_EQ(Rows(kind.Table), 1) << kind.Table;
  }
}

TEST_F(SRSLearnerStateStorage, AFlagIsOneRowPerCardAndFlag) {
  Open();
  // Removing a flag that was not set must neither raise nor leave a row behind.
  Adapter->RemoveCardFlag("user-1", "card-1", cfIgnored);
  EXPECT_EQ(Rows("srs_card_flags"), 0);
  Adapter->WriteCardFlag("user-1", "card-1", cfIgnored);
  Adapter->WriteCardFlag("user-1", "card-1", cfIgnored);
  Adapter->WriteCardFlag("user-1", "card-1", cfImportant);
  // Three writes give two rows: repeating a flag reuses its row, while another flag on the same
  // card gets its own. NULL in the last column means the flag is in force.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT user_uuid, card_uuid, flag, deleted_at_utc FROM srs_card_flags "
                                        "ORDER BY flag"),
            "user-1|card-1|0|NULL; user-1|card-1|2|NULL");
}

TEST_F(SRSLearnerStateStorage, ARemovedFlagNoLongerCountsAndCanBeSetAgain) {
  Open();
  Adapter->WriteCardState("user-1", "card-1", TSRSCardState{"card-1", 1, 1, 46000});
  Adapter->WriteCardState("user-1", "card-2", TSRSCardState{"card-2", 1, 1, 46000});
  // Joins the ids of the important cards, so a comparison with card-2 also proves that no other
  // card is marked.
  const auto important = [&] {
    std::string ids;
    for (const TSRSCardCandidate& c : Adapter->ReadCardCandidates("user-1", "es-nl", {}))
      if (c.IsImportant) ids += c.CardId;
    return ids;
  };
  Adapter->WriteCardFlag("user-1", "card-1", cfIgnored);
  Adapter->WriteCardFlag("user-1", "card-2", cfImportant);
  // Both cards are due on 46000; the ignored card-1 drops out and the important card-2 still
  // counts, which leaves 1.
  EXPECT_EQ(Adapter->CountCardsDue("user-1", 46000, 1), 1);
  EXPECT_EQ(CandidatesNotIgnored(), 1);
  EXPECT_EQ(important(), "card-2");

  Adapter->RemoveCardFlag("user-1", "card-1", cfIgnored);
  Adapter->RemoveCardFlag("user-1", "card-2", cfImportant);
  EXPECT_EQ(Adapter->CountCardsDue("user-1", 46000, 1), 2);
  EXPECT_EQ(CandidatesNotIgnored(), 2);
  EXPECT_EQ(important(), "");
  // Removal marks the rows.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT count(*) FROM srs_card_flags WHERE deleted_at_utc IS NOT NULL"), "2");

  Adapter->WriteCardFlag("user-1", "card-1", cfIgnored);
  Adapter->WriteCardFlag("user-1", "card-2", cfImportant);
  EXPECT_EQ(Adapter->CountCardsDue("user-1", 46000, 1), 1);
  EXPECT_EQ(CandidatesNotIgnored(), 1);
  EXPECT_EQ(important(), "card-2");
  // count(deleted_at_utc) skips NULL, so 2|0 means that the two old rows are in use again with
  // their marks cleared and no rows were added.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT count(*), count(deleted_at_utc) FROM srs_card_flags"), "2|0");
}

TEST_F(SRSLearnerStateStorage, AFailedFlagWriteKeepsTheStoredFlagsAndRaises) {
  Open();
  Adapter->WriteCardState("user-1", "card-1", TSRSCardState{"card-1", 1, 1, 46000});
  Adapter->WriteCardState("user-1", "card-2", TSRSCardState{"card-2", 1, 1, 46000});
  Adapter->WriteCardFlag("user-1", "card-1", cfIgnored);
  Adapter->WriteCardFlag("user-1", "card-2", cfIgnored);
  // Leaves one flag in force and one removed. Together with a flag not yet written, these are the
  // three starting points of the refused calls below.
  Adapter->RemoveCardFlag("user-1", "card-2", cfIgnored);
  const std::string flags = QueryText(UserConnection(), "SELECT * FROM srs_card_flags ORDER BY id");
  // Both kinds of write are refused, since changing an existing flag row and adding a new one need
  // different statements. The setup above has to be finished by now.
  RefuseWrites("UPDATE", "srs_card_flags");
  RefuseWrites("INSERT", "srs_card_flags");

  EXPECT_THROW(Adapter->RemoveCardFlag("user-1", "card-1", cfIgnored), EDatabaseError);
  EXPECT_THROW(Adapter->WriteCardFlag("user-1", "card-2", cfIgnored), EDatabaseError);
  EXPECT_THROW(Adapter->WriteCardFlag("user-1", "card-1", cfImportant), EDatabaseError);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT * FROM srs_card_flags ORDER BY id"), flags);
  // Card-1 is still ignored and card-2 is still not. Had the removal taken effect the count would
  // be 2, and had card-2 been flagged again it would be 0.
  EXPECT_EQ(Adapter->CountCardsDue("user-1", 46000, 1), 1);
}

}  // namespace
}  // namespace Kova
