#pragma once
// ISRSStorageAdapter: the engine's only road to stored data: answer and
// override events (written to the event log first, then to the learner
// database), each learner's card, learner, deck and session states, confusion
// counts and card flags, the deck's definitions, and the candidate cards of a
// study request. Reads never fail for missing data: a card without state
// reads as the zero state, a missing deck or card as nil, a query without
// rows as an empty array. Writes update the row found by its key or insert
// one, so there is one row per key. Events, cards and decks a reader returns
// belong to the adapter (the caller may free them earlier); arrays and
// dictionaries belong to the caller. Dates are day numbers (TDate,
// TDateTime). The interface does not keep its object alive.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.SRS.Types.h"

namespace Kova {

// When learner data written atomically reaches the disk: at its commit, or
// with the next commit that does (a power cut before that loses it whole).
enum TSRSDurability : uint8_t { sdAtCommit, sdWithNextWrite };

// Card id -> state.
using TSRSCardStates = std::map<std::string, TSRSCardState>;
// Card id -> skill type.
using TSRSCardSkillTypes = std::map<std::string, std::string>;
using TSRSCardCandidates = std::vector<TSRSCardCandidate>;
using TSRSConfusionEntries = std::vector<TSRSConfusionEntry>;
using TSRSDistractorCandidates = std::vector<TSRSDistractorCandidate>;

// What a candidate request narrows the deck's cards to. A field at its unset
// value adds no condition. State conditions (stages, due and shown dates,
// leeches) apply to cards the learner has a state for; MinStage 1 or more
// also drops the cards without one.
struct TSRSStorageFilter {
  TDate MaxDueDate = 0;             // 0 or less: unset; a due date of 0 or none passes
  int32_t MinStage = 0;             // 0 or less: unset
  int32_t MaxStage = -1;            // -1: unset; 0 asks for stage 0
  int32_t RankMin = 0;              // 0: unset
  int32_t RankMax = 0;              // 0: unset
  TDate ExcludeShownSinceDate = 0;  // 0 or less: unset; drops cards shown on or after it
  bool ExcludeIgnored = false;
  bool ExcludeUnsatisfiedPrerequisites = false;
  TStringArray IncludeTags;
  TStringArray ExcludeTags;
  TStringArray ExcludeCategories;
  bool OnlyLeeches = false;
  int32_t MaxResults = 0;  // 0 or less: all
};

// Which of the deck's cards may be wrong answers for a target card, and in
// what order.
struct TSRSDistractorFilter {
  std::string TargetCardId;  // never returned; keys the deck's exclusions and the confusion counts
  std::string DistractorPool;  // empty: any pool
  TStringArray ExcludeCardIds;  // never returned
  bool PreferConfusedWith = false;  // cards confused with the target more often first
  bool PreferConfusable = false;  // the target's false friends, sound-alikes and similar words first
  bool OnlyActiveCards = false;  // cards the learner has reached stage 1 with
  int32_t RankMin = 0;  // below 1: unset
  int32_t RankMax = 0;  // below 1: unset
  int32_t MaxResults = 0;  // 0 or less: all
};

// An event read from its line in the event log, with that line.
struct TSRSLoggedEvent {
  std::string Line;
  TOwnedPtr<TSRSAnswerEvent> Answer;      // set for an answer
  TOwnedPtr<TSRSOverrideEvent> Override;  // set for an override
};

// What became of an event of the event log whose row was missing.
enum TSRSBringBack : uint8_t {
  sbBroughtBack,   // what it changed is applied: its row goes in
  sbLeftOut,       // never to come back (its card left the deck): no row, and the log is read past it
  sbKeptForLater,  // not now (its deck is not open): no row, and the next start offers it again
};

// Takes the events a start brings back from the event log, oldest first,
// inside the start's transaction; what it writes is undone with it.
class ISRSLoggedEventSink {
public:
  // Applies what AEvent changed, before its row goes in.
  virtual TSRSBringBack BringBack(const TSRSLoggedEvent& AEvent) = 0;

protected:
  ~ISRSLoggedEventSink() = default;
};

class ISRSStorageAdapter {
public:
  // The caller keeps the event.
  virtual void WriteEvent(const TSRSAnswerEvent* AEvent) = 0;
  // From AFromDate through the whole day AToDate, oldest first; a bound of 0 or less is none.
  virtual TSRSAnswerEvents ReadEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) = 0;
  // The outlines of the same events.
  virtual TSRSEventOutlineSpan ReadEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate) = 0;
  virtual TSRSAnswerEvents ReadEventsByCard(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual TSRSAnswerEvents ReadAllEvents(const std::string& AUserId) = 0;
  virtual void WriteOverrideEvent(const TSRSOverrideEvent* AEvent) = 0;
  virtual TSRSOverrideEvents ReadAllOverrideEvents(const std::string& AUserId) = 0;
  virtual TSRSCardState ReadCardState(const std::string& AUserId, const std::string& ACardId) = 0;
  // Only the cards that have a state.
  virtual TSRSCardStates ReadCardStates(const std::string& AUserId, const TStringArray& ACardIds) = 0;
  // Inserts the card's state or rewrites the one it has.
  virtual void WriteCardState(const std::string& AUserId, const std::string& ACardId,
                              const TSRSCardState& AState) = 0;
  // The deck's cards that pass the filter with the learner's state joined,
  // earliest due first (no due date first), equal dates by card id.
  virtual TSRSCardCandidates ReadCardCandidates(const std::string& AUserId, const std::string& ADeckId,
                                                const TSRSStorageFilter& AFilter) = 0;
  // Eligible wrong answers with the learner's confusion count and the
  // card's answer text (empty when it has none); ordered by the filter's
  // preferences, then by card id ignoring ASCII case, and cut. After the cut
  // the cards whose answer the target accepts as its own are left out.
  virtual TSRSDistractorCandidates ReadDistractorCandidates(const std::string& AUserId, const std::string& ADeckId,
                                                            const TSRSDistractorFilter& AFilter) = 0;
  virtual TSRSUserState ReadUserState(const std::string& AUserId) = 0;
  virtual void WriteUserState(const std::string& AUserId, const TSRSUserState& AState) = 0;
  // A deck never written reads with its ids set to the arguments.
  virtual TSRSDeckState ReadDeckState(const std::string& AUserId, const std::string& ADeckId) = 0;
  virtual void WriteDeckState(const std::string& AUserId, const std::string& ADeckId,
                              const TSRSDeckState& AState) = 0;
  virtual TSRSSessionState ReadSessionState(const std::string& AUserId, const std::string& ADeckId) = 0;
  virtual void WriteSessionState(const std::string& AUserId, const std::string& ADeckId,
                                 const TSRSSessionState& AState) = 0;
  virtual TSRSConfusionEntries ReadCardConfusions(const std::string& AUserId, const std::string& ACardId) = 0;
  // Stores the entry's count as it is.
  virtual void WriteConfusionEntry(const TSRSConfusionEntry& AEntry) = 0;
  virtual void WriteCardFlag(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag) = 0;
  virtual void RemoveCardFlag(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag) = 0;
  // Nil when the deck database has no such deck.
  virtual TSRSDeck* ReadDeck(const std::string& ADeckId) = 0;
  // Nil when the deck has no such card.
  virtual TSRSCard* ReadCard(const std::string& ADeckId, const std::string& ACardId) = 0;
  // Ids the deck lacks are absent.
  virtual TSRSCardSkillTypes ReadCardSkillTypes(const std::string& ADeckId, const TStringArray& ACardIds) = 0;
  virtual TStringArray ReadCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId) = 0;
  // The learner's states of the deck's cards at AMinStage or above.
  virtual int32_t CountCardsByMinStage(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) = 0;
  // The learner's card states at AMinStage or above, in every deck, due on or
  // before AMaxDueDate (a due date of 0 is, a missing one is not) and not ignored.
  virtual int32_t CountCardsDue(const std::string& AUserId, TDate AMaxDueDate, int32_t AMinStage) = 0;
  // Brings the learner database level with the event log, once, in one
  // transaction that holds the write lock from its start, so that a start at
  // the same time finds what this one brought back: every event whose whole
  // line stands in a part of the log the database has not taken in whole, and
  // whose row it lacks, is handed to ASink in the log's order, whichever
  // learner's it is (the log holds the folder's own lines); every row whose
  // line the log lacks gets its line, once the database is known to be the
  // folder's (TSRSFoldersOwn), else nothing is. The log's level then covers
  // all of it.
  // A nil ASink keeps the events for a later start. Called by the first write
  // of an event when no one called it. Returns how many came back.
  virtual int32_t TakeInEventLog(ISRSLoggedEventSink* ASink) = 0;
  // Whether the learner's card carries AFlag.
  virtual bool ReadCardFlag(const std::string& AUserId, const std::string& ACardId, TSRSCardFlag AFlag) = 0;
  // Where the learner data is kept, for messages.
  virtual std::string LearnerDatabaseName() = 0;
  // Runs AWrites so that the learner data they write is stored whole or,
  // when they raise, not at all; the exception passes on.
  virtual void WriteAtomically(const std::function<void()>& AWrites, TSRSDurability ADurability = sdAtCommit) = 0;

protected:
  ~ISRSStorageAdapter() = default;
};

}  // namespace Kova
