/*
 * Tests fill the public containers, pass the object to the code under test as an ISRSRepository,
 * and afterwards look at the same containers and at Count. Overrides go through Call before
 * anything else, so a refused call is counted but leaves no other trace. Updaters and getters of
 * user, deck, session and card state share a map, so what was stored is what the next read
 * returns. Answer events are different: appended ones land in Written, while GetEvents reads only
 * what the test put in Events.
 */
#pragma once
// A repository in memory for the study-session service's tests. It counts
// every call, answers card queries from a list per query type (narrowed to
// the query's due date, ranks and result limit, as storage would), answers
// distractor queries from one list without the target and the excluded ids,
// keeps what the service stores, and raises on the operations named in
// Refuse before it changes anything.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Interfaces.h"

namespace Kova::Testing {

// Raised by Call for any operation named in Refuse, reads as well as writes. Being a type of its
// own, it lets a test tell a planned refusal from another Exception.
class ERefusedWrite : public Exception {
public:
  using Exception::Exception;
};

// The fields of an answer event that the service reads back.
struct TFakeEvent {
  std::string UserId;
  std::string DeckId;
  std::string SessionId;
  // Left at 0, the event falls on day 0 and outside a date range that starts later, so a test that
  // wants it read back sets a time.
  TDateTime TimestampUTC = 0;
  bool Correct = true;
  int32_t ResponseTimeMs = 0;
  bool IsFirstShowingToday = true;
  bool IsDopamineCard = false;
  int32_t TotalExposuresBefore = 1;
};

// The fields of an appended answer event that tests look at.
struct TWrittenEvent {
  std::string CardId;
  bool Correct = false;
  bool IsFirstShowingToday = false;
  int32_t DaysOverdue = 0;
  std::string TimeOfDayLocal;
};

class TFakeSRSRepository : public TKovaObject, public ISRSRepository {
public:
  using TKey = std::pair<std::string, std::string>;  // learner, deck

  explicit TFakeSRSRepository(TKovaObject* AOwner) : TKovaObject(AOwner) {}

  // Keyed by the method name passed to Call. GetEventOutlines has no key of its own and adds to
  // GetEvents.
  std::map<std::string, int> Calls;
  // Names must equal the string given to Call, letter for letter; a name that matches none refuses
  // nothing. Naming GetEvents refuses GetEventOutlines too.
  std::set<std::string> Refuse;
  TSRSConfigSnapshot Snapshot;
  // Results come back in list order without sorting, so a test lists the cards in the order it
  // wants them answered.
  std::map<TSRSQueryType, TSRSCardCandidates> Cards;
  std::vector<TSRSCardQuery> CardQueries;
  std::vector<TSRSDistractorCandidate> Distractors;
  std::vector<TSRSDistractorQuery> DistractorQueries;
  std::vector<TFakeEvent> Events;  // read back by GetEvents
  std::vector<TWrittenEvent> Written;  // appended
  std::map<std::string, TSRSUserState> UserStates;
  std::map<TKey, TSRSDeckState> DeckStates;
  std::map<TKey, TSRSSessionState> Sessions;
  std::map<std::string, TSRSCardState> CardStates;  // of kUser, by card
  std::vector<std::pair<std::string, std::string>> Confusions;  // card, confused with
  // Keeps each version stored, where Sessions holds just the latest one per key.
  std::vector<TSRSSessionState> SessionWrites;  // in the order written
  std::map<std::string, TSRSDeck*> Decks;
  int32_t MasteredCount = 0;

  // A second deck with the same id replaces the one LoadDeck finds. The returned pointer is the
  // one LoadDeck hands out, so a test can go on changing the deck after adding it.
  TSRSDeck* AddDeck(const std::string& AId, int32_t ATotalCards, int32_t ABandSize) {
    TSRSDeck* deck = New<TSRSDeck>(this);
    deck->Id = AId;
    deck->TotalCards = ATotalCards;
    deck->BandSize = ABandSize;
    Decks[AId] = deck;
    return deck;
  }
  // Uses find because operator[] is not available on a const map and would add a zero entry for an
  // operation not yet called.
  int Count(const std::string& AOperation) const {
    const auto found = Calls.find(AOperation);
    return found == Calls.end() ? 0 : found->second;
  }
  // The card queries of one type, in the order asked.
  std::vector<TSRSCardQuery> QueriesOf(TSRSQueryType AType) const {
    std::vector<TSRSCardQuery> queries;
    for (const TSRSCardQuery& q : CardQueries)
      if (q.QueryType == AType) queries.push_back(q);
    return queries;
  }

  void SetConfigSnapshot(const TSRSConfigSnapshot& AConfig) override {
    Call("SetConfigSnapshot");
    Snapshot = AConfig;
  }
  TSRSCardCandidates QueryCards(const TSRSCardQuery& AQuery) override {
    Call("QueryCards");
    // Recorded whole and before filtering, so a test sees the bounds the service asked for even
    // when no card matches.
    CardQueries.push_back(AQuery);
    TSRSCardCandidates found;
    for (const TSRSCardCandidate& card : Cards[AQuery.QueryType]) {
      // A bound of zero or less means no bound, and the bounds themselves are included. With
      // RankMin 10 and RankMax 20, ranks 5 and 21 are skipped while 10 and 20 stay.
      if (AQuery.MaxDueDate > 0 && card.DueDate > AQuery.MaxDueDate) continue;
      if (AQuery.RankMin > 0 && card.Rank < AQuery.RankMin) continue;
      if (AQuery.RankMax > 0 && card.Rank > AQuery.RankMax) continue;
      // Counts only cards that passed the bounds. With MaxResults 2, the third matching card ends
      // the loop. Testing for more than zero first keeps a negative limit away from the unsigned
      // cast.
      if (AQuery.MaxResults > 0 && found.size() >= static_cast<size_t>(AQuery.MaxResults)) break;
      found.push_back(card);
    }
    return found;
  }
  std::vector<TSRSDistractorCandidate> QueryDistractors(const TSRSDistractorQuery& AQuery) override {
    Call("QueryDistractors");
    DistractorQueries.push_back(AQuery);
    std::vector<TSRSDistractorCandidate> found;
    for (const TSRSDistractorCandidate& d : Distractors) {
      // Just the target and the excluded ids are applied; anything else the query asks for has to
      // be checked through DistractorQueries.
      bool excluded = d.CardId == AQuery.TargetCardId;
      for (const std::string& id : AQuery.ExcludeCardIds) excluded = excluded || id == d.CardId;
      if (!excluded) found.push_back(d);
    }
    return found;
  }
  void AppendEvent(const TSRSAnswerEvent* AEvent) override {
    Call("AppendEvent");
    // Copies values instead of keeping the pointer, so Written stays readable after the caller has
    // freed its event.
    Written.push_back({AEvent->CardId, AEvent->Correct, AEvent->IsFirstShowingToday, AEvent->DaysOverdue,
                       AEvent->TimeOfDayLocal});
  }
  TSRSAnswerEvents GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) override {
    Call("GetEvents");
    TSRSAnswerEvents events;
    for (const TFakeEvent& e : Events) {
      const TDate day = DateOf(e.TimestampUTC);
      // Both end dates are included and the time of day is dropped first: an event at 46000.9
      // matches a query from 46000 to 46000.
      if (!SameText(e.UserId, AUserId) || day < AFromDate || day > AToDate) continue;
      // New objects on each call, so changing or freeing a returned event leaves Events as it was.
      TSRSAnswerEvent* event = New<TSRSAnswerEvent>(this);
      event->UserId = e.UserId;
      event->DeckId = e.DeckId;
      event->SessionId = e.SessionId;
      event->TimestampUTC = e.TimestampUTC;
      event->Correct = e.Correct;
      event->ResponseTimeMs = e.ResponseTimeMs;
      event->IsFirstShowingToday = e.IsFirstShowingToday;
      event->IsDopamineCard = e.IsDopamineCard;
      event->TotalExposuresBefore = e.TotalExposuresBefore;
      events.push_back(event);
    }
    return events;
  }
  // Read through GetEvents, so that its count holds every read.
  TSRSEventOutlineSpan GetEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate) override {
    TSRSAnswerEvents events = GetEvents(AUserId, AFromDate, AToDate);
    auto outlines = std::make_shared<TSRSEventOutlines>();
    for (const TSRSAnswerEvent* event : events) outlines->push_back(AnswerEventOutline(*event));
    // Only after the loop, which still reads the events.
    FreeAnswerEvents(events);
    // The shared pointer goes into the result beside the vector it owns, because the local pointer
    // ends with this call.
    return {outlines, *outlines};
  }
  TSRSAnswerEvents GetEventsByCard(const std::string&, const std::string&) override {
    Call("GetEventsByCard");
    return {};
  }
  void AppendOverrideEvent(const TSRSOverrideEvent*) override { Call("AppendOverrideEvent"); }
  TSRSOverrideEvents GetAllOverrideEvents(const std::string&) override {
    Call("GetAllOverrideEvents");
    return {};
  }
  TSRSCardState GetCardState(const std::string&, const std::string& ACardId) override {
    Call("GetCardState");
    // The learner is ignored, so two learners' states of one card would overwrite each other.
    // Reading an unknown card adds a default entry to CardStates, which a test that checks the
    // map's size will notice.
    return CardStates[ACardId];
  }
  TSRSCardStates GetCardStates(const std::string&, const TStringArray&) override {
    Call("GetCardStates");
    return {};
  }
  void UpdateCardState(const std::string&, const std::string& ACardId, const TSRSCardState& AState) override {
    Call("UpdateCardState");
    CardStates[ACardId] = AState;
  }
  TSRSUserState GetUserState(const std::string& AUserId) override {
    Call("GetUserState");
    return UserStates[AUserId];
  }
  void UpdateUserState(const std::string& AUserId, const TSRSUserState& AState) override {
    Call("UpdateUserState");
    UserStates[AUserId] = AState;
  }
  TSRSDeckState GetDeckState(const std::string& AUserId, const std::string& ADeckId) override {
    Call("GetDeckState");
    // Uses find, so a read adds no entry. A missing state comes back with its two ids filled in,
    // as the storage tests expect of the real adapter; user, session and card states come back
    // wholly default.
    const auto found = DeckStates.find({AUserId, ADeckId});
    if (found != DeckStates.end()) return found->second;
    TSRSDeckState state;
    state.UserId = AUserId;
    state.DeckId = ADeckId;
    return state;
  }
  void UpdateDeckState(const std::string& AUserId, const std::string& ADeckId, const TSRSDeckState& AState) override {
    Call("UpdateDeckState");
    // Stored under the arguments; the ids inside AState are not compared with them.
    DeckStates[{AUserId, ADeckId}] = AState;
  }
  TSRSSessionState GetSessionState(const std::string& AUserId, const std::string& ADeckId) override {
    Call("GetSessionState");
    return Sessions[{AUserId, ADeckId}];
  }
  void UpdateSessionState(const std::string& AUserId, const std::string& ADeckId,
                          const TSRSSessionState& AState) override {
    Call("UpdateSessionState");
    Sessions[{AUserId, ADeckId}] = AState;
    SessionWrites.push_back(AState);
  }
  void RecalculateAllState(const std::string&) override { Call("RecalculateAllState"); }
  TSRSConfusionEntries GetCardConfusions(const std::string&, const std::string&) override {
    Call("GetCardConfusions");
    return {};
  }
  void UpdateConfusionEntry(const std::string&, const std::string& ACardId, const std::string& AConfusedWithId) override {
    Call("UpdateConfusionEntry");
    // A log, not a tally: the same pair reported twice gives two entries, and GetCardConfusions
    // stays empty.
    Confusions.emplace_back(ACardId, AConfusedWithId);
  }
  void FlagCardImportant(const std::string&, const std::string&) override { Call("FlagCardImportant"); }
  bool IsCardImportant(const std::string&, const std::string&) override {
    Call("IsCardImportant");
    return false;
  }
  void FlagCardTooEasy(const std::string&, const std::string&) override { Call("FlagCardTooEasy"); }
  void IgnoreCard(const std::string&, const std::string&) override { Call("IgnoreCard"); }
  void UnignoreCard(const std::string&, const std::string&) override { Call("UnignoreCard"); }
  TStringArray GetLeeches(const std::string&, const std::string&) override {
    Call("GetLeeches");
    return {};
  }
  int32_t GetMasteredCount(const std::string&, const std::string&, int32_t) override {
    Call("GetMasteredCount");
    return MasteredCount;
  }
  TSRSBandProgress GetBandProgress(const std::string&, const std::string&) override {
    Call("GetBandProgress");
    return {};
  }
  TStringArray GetCardIdsByConceptId(const std::string&, const std::string&) override {
    Call("GetCardIdsByConceptId");
    return {};
  }
  TSRSCardSkillTypes GetCardSkillTypes(const std::string&, const TStringArray&) override {
    Call("GetCardSkillTypes");
    return {};
  }
  int32_t GetCardsDueToday(const std::string&, const std::string&, TDate) override {
    Call("GetCardsDueToday");
    return 0;
  }
  TSRSDeck* LoadDeck(const std::string& ADeckId) override {
    Call("LoadDeck");
    const auto found = Decks.find(ADeckId);
    // An unknown deck gives null, which lets a test take the service down its missing-deck path.
    return found == Decks.end() ? nullptr : found->second;
  }
  TSRSCard* ReadCard(const std::string&, const std::string&) override {
    Call("ReadCard");
    return nullptr;
  }
  // Runs the writes as they come: atomicity is storage's and tested there.
  void WriteAtomically(const std::function<void()>& AWrites, TSRSDurability = sdAtCommit) override {
    Call("WriteAtomically");
    // A refusal of WriteAtomically itself comes before this, so none of the writes run. A refusal
    // inside AWrites passes out to the caller, and the writes made before it stay in the maps.
    AWrites();
  }

private:
  // Has to be the first statement of an override, or a refused operation would already have
  // changed something. The count goes up before the raise, so one refused attempt gives Count 1.
  void Call(const std::string& AOperation) {
    Calls[AOperation] += 1;
    if (Refuse.count(AOperation)) throw ERefusedWrite(AOperation + " refused");
  }
};

}  // namespace Kova::Testing
