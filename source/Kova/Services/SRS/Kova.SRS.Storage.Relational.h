#pragma once
// TSRSRelationalStorageAdapter: ISRSStorageAdapter over two data stores and
// the event log, none of which it owns or frees.
// - The deck store (read-only) holds the deck's tables; they are declared,
//   never applied. The user store holds the learner tables, declared and
//   applied at construction (made when missing, nothing dropped).
// - A user store on SQLite is switched to synchronous FULL: a committed
//   answer is on the disk when the commit returns.
// - With both stores on SQLite the deck database is attached to the user
//   store under "deck", so every connection of the user store, also those
//   opened later by other threads, can read deck.<table>. An attachment that
//   fails is dropped silently: DeckRef then gives the bare table name.
// - Events are written line first, then row: the line is appended to the
//   event log, and only then is the row inserted; an append that fails fails
//   the write (nothing inserted). A row whose insert or commit then fails
//   leaves its line without a row. A nil log makes every event write fail its
//   assertion; reads need no log.
// - An event's id is unique in its table (a unique index; a file made
//   before it that holds an event twice keeps its first row, and the
//   construction logs how many it dropped).
// - The event log is taken in once (TakeInEventLog: by the SRS subsystem
//   made over the adapter, else by the first event written), under the write
//   lock in one transaction: each line of a part of the log the database has
//   not taken in whole whose row is missing comes back through the sink,
//   oldest first, and each row whose line never reached the disk (a power
//   cut) gets its line, rebuilt from the row. A row has its line, and a line
//   its row, only when the line reads whole as its event. One sync per answer
//   is then enough: the learner database's.
// - Each event's line is appended, its row inserted and the level row of
//   "srs_event_log_level" set to the line's spot and the highest ids known
//   logged, in one savepoint under the write lock (one commit; inside
//   WriteAtomically, its transaction). Lines then stand in the order of the
//   rows' ids, so a start that finds the level row's line still whole at its
//   spot, with no hole before it, reads only the rows after those ids, and
//   the lines of the current file and of every segment the level row does
//   not list as taken in whole; otherwise (no row, the line gone: a power cut
//   took the log's end, or the log or the database is another; a hole a
//   power cut left before it; a segment it lists gone) every row and every
//   line. A take-in that brought an event back or wrote a line moves the
//   level row past all it read. A write whose line stood and whose row did
//   not go in, or an event kept for later, stops the level row where it is
//   for the adapter's life, so that the next start reads that line again.
// - Learner records (card, learner, deck and session states, confusion
//   entries) are written by their key columns: the row that holds the key is
//   updated in place (its uuid, creation time and key columns kept), or a new
//   row is inserted when none does; reads look the key up. One row per key. A
//   failing write passes on and leaves the stored row as it was.
// - Event outlines are kept between reads and brought up to the table by the
//   rows added since (events are only ever inserted).
// - A removed card flag keeps its row, marked in "deleted_at_utc"; every flag
//   query (ignored and important cards, the due count) skips marked rows, and
//   setting the flag again finds the marked row and clears the mark.
// - Candidate cards: with the deck attached, the learner's states and the
//   deck's cards are joined in memory per pool (states; cards without state),
//   from the learner's kept states and kept deck rows, or, for a tag filter or
//   past what is kept, in one statement per pool; without the attachment the
//   deck's cards are read alone and the states matched by id lists. All give
//   the same cards for a filter that needs state (MinStage 0 or more). Long id
//   lists run in batches of the data layer.
// - The learner's card states are read whole and kept until another
//   connection commits or a write is undone (FCardStates); this adapter's own
//   writes of states keep them up to date. Cards' states are read from them.
// - Wrong-answer candidates: the deck's cards of a pool, in card id order,
//   their answer texts, and the target's variants and exclusions are read
//   once and kept, the deck being read-only; the learner's confusions are
//   read every time, the learner's active cards taken from the kept states.
//   Candidate cards' prerequisites and tags, the deck rows of the learner's
//   cards and those of a rank range are kept alike.
// - The last learner, deck and session state read or written are kept until
//   another connection commits or a write is undone (FUserState, FDeckState,
//   FSessionState): the learner's connection is written only through this
//   adapter. A deck state written again as kept leaves its row alone.
// Events, cards and decks the readers return are owned by the adapter. No
// lock: one thread at a time.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Storage.CandidatePolicy.h"
#include "Kova.SRS.Storage.DeckCardRow.h"
#include "Kova.SRS.Storage.DeckCardValues.h"
#include "Kova.SRS.Storage.Intf.h"
#include "Kova.Storage.Data.Interfaces.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TDatabaseConnection;
class TSRSDistractorPolicy;

class TSRSRelationalStorageAdapter : public TKovaObject, public ISRSStorageAdapter {
public:
  // Both stores are required (assertions); AEventLog may be nil. A failure
  // to apply the learner tables passes on and no adapter is made.
  TSRSRelationalStorageAdapter(TKovaObject* AOwner, IDataStore* ADeckStore, IDataStore* AUserStore,
                               IStorageLineLog* AEventLog);

  void WriteEvent(const TSRSAnswerEvent* AEvent) override;
  TSRSAnswerEvents ReadEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) override;
  TSRSEventOutlineSpan ReadEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate) override;
  TSRSAnswerEvents ReadEventsByCard(const std::string& AUserId, const std::string& ACardId) override;
  TSRSAnswerEvents ReadAllEvents(const std::string& AUserId) override;
  void WriteOverrideEvent(const TSRSOverrideEvent* AEvent) override;
  TSRSOverrideEvents ReadAllOverrideEvents(const std::string& AUserId) override;
  TSRSCardState ReadCardState(const std::string& AUserId, const std::string& ACardId) override;
  TSRSCardStates ReadCardStates(const std::string& AUserId, const TStringArray& ACardIds) override;
  void WriteCardState(const std::string& AUserId, const std::string& ACardId, const TSRSCardState& AState) override;
  TSRSCardCandidates ReadCardCandidates(const std::string& AUserId, const std::string& ADeckId,
                                        const TSRSStorageFilter& AFilter) override;
  TSRSDistractorCandidates ReadDistractorCandidates(const std::string& AUserId, const std::string& ADeckId,
                                                    const TSRSDistractorFilter& AFilter) override;
  TSRSUserState ReadUserState(const std::string& AUserId) override;
  void WriteUserState(const std::string& AUserId, const TSRSUserState& AState) override;
  TSRSDeckState ReadDeckState(const std::string& AUserId, const std::string& ADeckId) override;
  void WriteDeckState(const std::string& AUserId, const std::string& ADeckId, const TSRSDeckState& AState) override;
  TSRSSessionState ReadSessionState(const std::string& AUserId, const std::string& ADeckId) override;
  void WriteSessionState(const std::string& AUserId, const std::string& ADeckId,
                         const TSRSSessionState& AState) override;
  TSRSConfusionEntries ReadCardConfusions(const std::string& AUserId, const std::string& ACardId) override;
  void WriteConfusionEntry(const TSRSConfusionEntry& AEntry) override;
  void WriteCardFlag(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag) override;
  void RemoveCardFlag(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag) override;
  TSRSDeck* ReadDeck(const std::string& ADeckId) override;
  TSRSCard* ReadCard(const std::string& ADeckId, const std::string& ACardId) override;
  TSRSCardSkillTypes ReadCardSkillTypes(const std::string& ADeckId, const TStringArray& ACardIds) override;
  TStringArray ReadCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId) override;
  int32_t CountCardsByMinStage(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) override;
  int32_t CountCardsDue(const std::string& AUserId, TDate AMaxDueDate, int32_t AMinStage) override;
  // Inside one savepoint on the calling thread's learner-database connection:
  // outermost, one transaction that takes the write lock at its start.
  void WriteAtomically(const std::function<void()>& AWrites, TSRSDurability ADurability = sdAtCommit) override;
  int32_t TakeInEventLog(ISRSLoggedEventSink* ASink) override;
  bool ReadCardFlag(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag) override;
  // The learner store's database path.
  std::string LearnerDatabaseName() override;

  // Gateways of the deck store's and the user store's tables.
  IRelationalTable& DeckTable(const std::string& ATableName);
  IRelationalTable& UserTable(const std::string& ATableName);
  // The calling thread's connection to the user store, on which its gateways run.
  TDatabaseConnection& UserConnection();
  // A deck table's name in a query on the user store's connection:
  // "deck.cards" while attached, else "cards".
  std::string DeckRef(const std::string& ATableName) const;
  bool DeckAttached() const { return FDeckAttached; }

private:
  void DefineDeckSchema();
  void DefineUserSchema();
  void IngestAnswerEvent(const TSRSAnswerEvent& AEvent, const std::string& ALine);
  void IngestOverrideEventLine(const std::string& ALine);
  // Keeps the first row of each event that a file made before the unique
  // index holds twice, so that the index can be made.
  void DropRepeatedEvents();

  // The event log's level (see TakeInEventLog and WriteLoggedEvent).
  // The highest ids of each event table whose rows all have their lines.
  struct TLogLevel {
    int64_t AnswerId = 0;
    int64_t OverrideId = 0;
    // The event of the level row's line, as the start found it.
    std::string EventId;
  };
  // Appends ALine, runs AInsert (the row of the event AEventId into ATable)
  // and moves the level row to the line, in one savepoint.
  void WriteLoggedEvent(const std::string& ALine, const std::string& AEventId, const char* ATable,
                        const std::function<void()>& AInsert);
  // One pass of a take-in over the log (Kova.SRS.Storage.Relational.EventLog.cpp).
  class TLogPass;
  // The take-in's body, inside its transaction.
  int32_t TakeIn(ISRSLoggedEventSink* ASink);
  // Whether the level row read holds a level to start from: values of the
  // kinds it is written with, ids of rows the tables hold.
  bool LevelRowHolds(const TRelationalRecord& ARow);
  // The rows of both event tables above the ids of ALevel, which the pass
  // expects to meet as lines.
  void ReadRowsAbove(const TLogLevel& ALevel, TLogPass& APass);
  // The event of a line that holds a whole event line (its whole part kept
  // as the line), owned by the caller.
  TSRSLoggedEvent LoggedEvent(const std::string& ALine);
  // Inserts the row of an event whose line the log already holds.
  void InsertLoggedEvent(const TSRSLoggedEvent& AEvent);
  // The highest row id of an event table, 0 when empty.
  int64_t LastRowId(const char* ATable);
  // Sets the level row to the line at ASpot of the event AEventId, with the
  // tables' highest ids, the segments taken in and the digests of the lines
  // of ASpot's file met torn (ATorn), which need no full pass again.
  void MoveLevel(const TStorageLineSpot& ASpot, const std::string& AEventId, const std::set<std::string>& ATorn);
  // True once the log was taken in (or there is none).
  bool FTakenIn = false;
  // Levelled at the start, then moved by each event this adapter writes: it
  // is never ahead of the tables.
  TLogLevel FLogLevel;
  // Set when a line stood without its row: the level row stays put.
  bool FLevelStopped = false;
  // Lines this adapter appended, to tell whether an undone write left one.
  int64_t FLinesAppended = 0;
  // How many WriteAtomically calls are running on this adapter.
  int32_t FAtomicDepth = 0;

  // The log's segments the database has taken in whole (see
  // ProcessLinesFrom) and those this adapter made and read back since, kept
  // in the level row's "log_taken_in", one key a line, so that the next
  // start reads only segments that changed or came since. A change is
  // written with the next event's level row.
  static TStorageSegmentKeys TakenInSegmentKeys(const std::string& AText);
  TStorageSegmentKeys FTakenInSegments;
  bool FTakenInChanged = false;
  // The learner's events from AFromDate through the whole day AToDate; a bound of 0 or less is none.
  TRelationalQueryPtr EventsBetween(const std::string& AUserId, TDate AFromDate, TDate AToDate);
  // Brings the outline cache up to the table for the learner's events from
  // AFromDate on (0 or less: all): held days are not read again, earlier
  // days are read alone, rows added since by id.
  void RefreshOutlines(const std::string& AUserId, TDate AFromDate);
  // Appends the learner's outlines from AFrom on in time order: all, taking
  // the cache's last id along; or, with ABefore above 0, those before
  // ABefore up to the cache's last id.
  void ReadOutlinesInTime(const std::string& AUserId, TDate AFrom, TDate ABefore, TSRSEventOutlines& AOutlines);
  // The columns of an outline, then "id".
  static std::vector<std::string> OutlineColumns();
  static int64_t RowId(const TRelationalValue& AId);
  // Takes this adapter's own event, inserted under the row id AId, into the
  // outline cache when a refresh would find nothing else before it.
  void KeepOutline(const TSRSAnswerEvent& AEvent, int64_t AId);
  // The rows of a query on "srs_answer_events" in time order, as events.
  TSRSAnswerEvents ReadAnswerEvents(IRelationalQuery& AQuery);
  // Key columns with their values, in lookup order.
  using TRowKey = std::vector<std::pair<std::string, TRelationalValue>>;
  // The first row of a learner table whose key columns equal AKey; empty when there is none.
  TRelationalRecord FindRow(const std::string& ATable, const TRowKey& AKey);
  // Updates the row of AKey with ARecord, or inserts ARecord with the key columns added.
  void WriteRow(const std::string& ATable, const TRowKey& AKey, TRelationalRecord& ARecord);
  // Inserts ARecord with the key columns added, for a key known to have no row.
  void InsertRow(const std::string& ATable, const TRowKey& AKey, TRelationalRecord& ARecord);
  // The key of the learner's flag AFlag on a card, in lookup order.
  static TRowKey FlagKey(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag);
  // The card ids of the learner's flags AFlag that are not removed, for the caller to narrow.
  TRelationalQueryPtr FlagQuery(const std::string& AUserId, TSRSCardFlag AFlag);
  // The card ids of a query's rows, empty ones left out.
  static std::set<std::string> CardIdSet(IRelationalQuery& AQuery);

  // The candidate pools: cards with the learner's state joined (deck
  // attached), cards the learner has no state for (deck attached), and the
  // deck's cards alone.
  TRelationalQueryPtr BuildCrossDbReviewQuery(const std::string& AUserId, const std::string& ADeckId,
                                              const TSRSStorageFilter& AFilter);
  TRelationalQueryPtr BuildCrossDbPlacementQuery(const std::string& AUserId, const std::string& ADeckId,
                                                 const TSRSStorageFilter& AFilter);
  TRelationalQueryPtr BuildDeckOnlyQuery(const std::string& ADeckId, const TSRSStorageFilter& AFilter);
  // The candidates that pass the filter, sorted and cut. With AHeadRows above
  // 0 the attached pools are read only that far in the final order; false
  // when that could have missed a card the cut keeps (AResult is then unset).
  bool SelectCandidates(const std::string& AUserId, const std::string& ADeckId, const TSRSStorageFilter& AFilter,
                        const std::set<std::string>& AIgnored, int32_t AHeadRows, TSRSCardCandidates& AResult);
  // Lists the cards of the request's pools, each read only to AHeadRows
  // (0: all) in the final order; AStateHeadFull and ANewHeadFull tell which
  // came back full.
  void ListCandidates(const std::string& AUserId, const std::string& ADeckId, const TSRSStorageFilter& AFilter,
                      const TSRSCandidatePolicy::TPools& APools, int32_t AHeadRows,
                      TSRSCandidatePolicy::TListed& AListed, bool& AStateHeadFull, bool& ANewHeadFull);
  // The rank, category and tag conditions on a query over "cards"; the tag
  // sub-queries come from AGateway and read ATagTable.
  static void ApplyDeckFilters(IRelationalTable& AGateway, IRelationalQuery& AQuery, const TSRSStorageFilter& AFilter,
                               const std::string& ATagTable);
  // The stage, due, shown, and leech conditions on a query over "srs_card_state" as "card_state".
  static void ApplyStateFilters(IRelationalQuery& AQuery, const TSRSStorageFilter& AFilter);
  // Orders AQuery by the card ids of AColumn as the id comparison (CompareText)
  // does: ASCII letters as capitals, then equal ids by their bytes.
  static IRelationalQuery& InCardIdOrder(IRelationalQuery& AQuery, const std::string& AColumn);
  // The attached pools' rows as their statements would give them, up to
  // AHeadRows (0: all), joined in memory; false, and nothing done, for a tag
  // filter or when the learner's states or the rank range hold more cards
  // than the deck rows kept may.
  bool KeptStatePool(const std::string& AUserId, const std::string& ADeckId, const TSRSStorageFilter& AFilter,
                     int32_t AHeadRows, TSRSCardCandidates& ARows);
  bool KeptNewCardPool(const std::string& AUserId, const std::string& ADeckId, const TSRSStorageFilter& AFilter,
                       int32_t AHeadRows, TSRSCardCandidates& ARows);
  // The learner's confusion counts of a card, by the id it was confused with.
  std::map<std::string, int32_t> LoadCardConfusionMap(const std::string& AUserId, const std::string& ACardId);
  // The target's false friends, sound-alikes and similar words, read only
  // when the filter prefers them.
  TStringArray ConfusableIds(const std::string& ADeckId, const TSRSDistractorFilter& AFilter);
  // Adds the pool's cards the policy admits, in no set order: the first ARows
  // in card id order (0: all), or only the preferred ones; the number of rows read.
  size_t ReadDistractorPool(const std::string& AUserId, const std::string& ADeckId,
                            const TSRSDistractorFilter& AFilter, const TSRSDistractorPolicy& APolicy, int32_t ARows,
                            bool APreferredOnly, std::vector<std::string>& APool);
  // Appends the pool's cards unchecked: the first ARows in card id order (0:
  // all), or only those of APreferredOnly (ids in capitals); the number of rows read.
  size_t AppendDistractorPool(const std::string& AUserId, const std::string& ADeckId,
                              const TSRSDistractorFilter& AFilter, int32_t ARows,
                              const std::set<std::string>* APreferredOnly, std::vector<std::string>& APool);
  // The pool's statement: with AActiveJoin the learner's active cards joined
  // with the deck, else the deck's cards alone; unordered and uncut.
  TRelationalQueryPtr DistractorPoolQuery(const std::string& AUserId, const std::string& ADeckId,
                                          const TSRSDistractorFilter& AFilter, bool AActiveJoin);
  // Narrows the pool to the learner's active cards, unless it holds none of them.
  void KeepActiveCards(const std::string& AUserId, std::vector<std::string>& APool);
  // Gives the candidates their answer texts and drops those the target accepts.
  void GiveAnswerTexts(const std::string& ATargetCardId, TSRSDistractorCandidates& ACandidates);
  // The deck's cards of AFilter's pool and rank range in card id order, as
  // kept: read once (the deck never changes), and further when the kept ones
  // hold fewer than ARows besides the target, or the pool's last.
  const std::vector<std::string>& DeckPoolHead(const std::string& ADeckId, const TSRSDistractorFilter& AFilter,
                                               int32_t ARows);
  // The learner's active cards (a stage above 0) in AFilter's pool and rank
  // range of the deck, the target left out, in card id order: one id for each
  // deck row that lists the card there, only the preferred ones (APreferred,
  // in capitals) or else the first ARows (0: all). The learner's states joined
  // with the deck in memory; false, and nothing done, when the learner has
  // more active cards than the kept deck rows may hold.
  bool ActivePoolCards(const std::string& AUserId, const std::string& ADeckId, const TSRSDistractorFilter& AFilter,
                       int32_t ARows, const std::set<std::string>* APreferred, std::vector<std::string>& AIds);
  // The learner's kept card states (see FCardStates).
  template <class TValue>
  struct TKeptByCard;
  using TKeptCardStates = TKeptByCard<TSRSCardState>;
  const TKeptCardStates& KeptCardStates(const std::string& AUserId);
  // Calls AVisit with each card of ACardIds and its rows in the deck, read for
  // the cards not kept (see TDeckCardValues::Visit).
  void VisitDeckCardRows(const std::vector<std::string>& ACardIds,
                         const std::function<void(const std::string&, const std::vector<TSRSDeckCardRow>&)>& AVisit);
  // The deck's cards of AFilter's deck and rank range in card id order, read
  // whole once and kept; nil when there are more than may be kept.
  const std::vector<TSRSDeckCardRow>* DeckRange(const std::string& ADeckId, const TSRSStorageFilter& AFilter);
  // Calls AVisit with each card of ACardIds, in order, and its first text
  // answer in the deck, "" for none; kept once read.
  void VisitDeckAnswerTexts(const TStringArray& ACardIds,
                            const std::function<void(const std::string&, const std::string&)>& AVisit);
  // The prerequisites and tags in the deck of the cards that have any, in
  // the order of their rows; kept once read.
  std::map<std::string, std::vector<TSRSBlockedUntil>> DeckPrerequisites(const TStringArray& ACardIds);
  std::map<std::string, TStringArray> DeckTags(const TStringArray& ACardIds);
  // A card's accepted variants of its answer, and the cards the deck rules out
  // as its wrong answers, in the order of their rows; kept once read.
  TStringArray DeckVariants(const std::string& ACardId);
  TStringArray DeckExclusions(const std::string& ACardId);
  // The texts of AValueColumn of a deck table's rows by their AKeyColumn, for
  // the keys of AKeys, in the order of the rows; rows with an empty key or
  // text left out.
  std::map<std::string, TStringArray> ReadDeckTexts(const char* ATable, const char* AKeyColumn,
                                                    const char* AValueColumn, const std::set<std::string>& AKeys);
  // The same of every row, when the table holds at most kDeckWholeRows rows.
  std::optional<std::map<std::string, TStringArray>> ReadAllDeckTexts(const char* ATable, const char* AKeyColumn,
                                                                      const char* AValueColumn);
  // Removes the candidates whose answer text the target accepts as its own
  // (TSRSCard::Accepts); ATargetText: the target's answer text.
  void DropAcceptedAnswers(const std::string& ATargetCardId, const std::string& ATargetText,
                           TSRSDistractorCandidates& ACandidates);

  IDataStore* FDeckStore;
  IDataStore* FUserStore;
  IStorageLineLog* FEventLog;
  ISchemaManager* FDeckSchema = nullptr;
  ISchemaManager* FUserSchema = nullptr;
  bool FDeckAttached = false;
  // One learner's event outlines from the earliest day read on, in time
  // order, kept between reads: events are only ever inserted, under ever
  // larger ids (also by other connections, whose commits come in id order),
  // so a later read takes only the rows past the last id seen, and one of
  // earlier days only those days.
  struct TOutlineCache {
    std::string UserId;
    TDate From = 0;
    int64_t LastId = 0;
    // Shared with the spans read from it; copied before a refresh while one is held.
    std::shared_ptr<TSRSEventOutlines> Outlines = std::make_shared<TSRSEventOutlines>();
  };
  TOutlineCache FOutlines;
  // What the reads keep of the deck, which no one writes: the heads of its
  // pools in card id order (dropped whole past this many), and its cards'
  // answer texts, prerequisites, tags, variants and exclusions (each dropped
  // whole before its reads would take it past this many cards).
  static constexpr size_t kDeckCacheEntries = 64;
  static constexpr size_t kDeckCacheCards = 8192;
  // A table of variants or exclusions of at most this many rows is kept whole:
  // read on the first card, so a few milliseconds at most.
  static constexpr int32_t kDeckWholeRows = 512;
  struct TDeckPoolKey {
    std::string DeckId;
    std::string Pool;
    int32_t RankMin = 0;
    int32_t RankMax = 0;
    auto operator<=>(const TDeckPoolKey&) const = default;
  };
  struct TDeckPoolHead {
    std::vector<std::string> Ids;
    bool Whole = false;  // the pool has no card past these
  };
  std::map<TDeckPoolKey, TDeckPoolHead> FDeckPoolHeads;
  TDeckCardValues<std::string> FDeckAnswerTexts{kDeckCacheCards};
  TDeckCardValues<std::vector<TSRSBlockedUntil>> FDeckPrerequisites{kDeckCacheCards};
  TDeckCardValues<TStringArray> FDeckTags{kDeckCacheCards};
  TDeckCardValues<TStringArray> FDeckVariants{kDeckCacheCards};
  TDeckCardValues<TStringArray> FDeckExclusions{kDeckCacheCards};
  // Where the deck lists a card: each of its rows.
  TDeckCardValues<std::vector<TSRSDeckCardRow>> FDeckCardRows{kDeckCacheCards};
  // The deck's rows of a rank range (pool left empty) in card id order; a
  // range of more rows than kDeckCacheCards is kept as not whole, with none.
  // All are dropped before they would hold more rows than that.
  struct TDeckRange {
    std::vector<TSRSDeckCardRow> Rows;
    bool Whole = false;
  };
  std::map<TDeckPoolKey, TDeckRange> FDeckRanges;
  size_t FDeckRangeRows = 0;
  // Where and when something kept was read: on one connection, at its change
  // mark. Kept things stand while that mark does; a mark below 0 keeps nothing.
  struct TReadAt {
    TDatabaseConnection* Connection = nullptr;
    int64_t Mark = -1;
    bool Holds(const TReadAt& ANow) const { return Mark >= 0 && Connection == ANow.Connection && Mark == ANow.Mark; }
  };
  TReadAt ReadNow();
  // One learner's rows of a table by card id, read whole at a mark.
  template <class TValue>
  struct TKeptByCard {
    std::string UserId;
    TReadAt At;
    std::unordered_map<std::string, TValue> ByCard;
  };
  // AKept while it holds AUserId's rows at the current mark; else read again
  // through AReadRows, and kept only once read whole, so that a failed read
  // leaves nothing that looks current.
  template <class TValue>
  const TKeptByCard<TValue>& KeepCurrent(
      TKeptByCard<TValue>& AKept, const std::string& AUserId,
      const std::function<void(std::unordered_map<std::string, TValue>&)>& AReadRows);
  // The learner's card states: this adapter's own writes of card states move
  // no mark and keep them up to date instead; an undone write drops them.
  TKeptCardStates FCardStates;
  // The learner's confusion rows by card id, in the order of the rows, kept
  // as the card states are.
  using TKeptConfusions = TKeptByCard<TSRSConfusionEntries>;
  TKeptConfusions FConfusions;
  const TKeptConfusions& KeptConfusions(const std::string& AUserId);
  // The last state of a kind read or written, kept as the card states are: a
  // write keeps what it wrote, every column of the state being written.
  template <class TState>
  struct TKeptState {
    TReadAt At;
    TState State;
  };
  TKeptState<TSRSUserState> FUserState;
  TKeptState<TSRSDeckState> FDeckState;
  TKeptState<TSRSSessionState> FSessionState;

  // The wrong-answer path's own lists, kept between calls so that each next
  // card reuses their room.
  TStringArray FAnswerTextIds;
  std::vector<std::string> FDistractorPool;
};

}  // namespace Kova
