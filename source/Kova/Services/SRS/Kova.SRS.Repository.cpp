/*
 * Serves as the single entry to the learner's stored data: most calls go on to the events, state
 * or queries part, and a few go straight to the adapter. All of them share that one adapter, so
 * writes made through different parts can be grouped by WriteAtomically. RecalculateAllState is
 * the main work done here: it reads the whole history, has the engine replay it, and writes card
 * states, confusion counts, the learner's state and deck medians as one unit. Decks are copied on
 * first load and served from the cache after that.
 */
#include "Kova.SRS.Repository.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Config.h"
#include "Kova.SRS.Repository.Events.h"
#include "Kova.SRS.Repository.Queries.h"
#include "Kova.SRS.Repository.State.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Frees the events read for a rebuild, also when it fails.
class TEventsGuard {
public:
  // Takes references, so the guard can be set up while a list is still empty and frees whatever
  // the list holds at the end.
  TEventsGuard(TSRSAnswerEvents& AEvents, TSRSOverrideEvents& AOverrides) : FEvents(AEvents), FOverrides(AOverrides) {}
  ~TEventsGuard() {
    FreeAnswerEvents(FEvents);
    FreeOverrideEvents(FOverrides);
  }
  // A copy would free the same events a second time.
  TEventsGuard(const TEventsGuard&) = delete;
  TEventsGuard& operator=(const TEventsGuard&) = delete;

private:
  TSRSAnswerEvents& FEvents;
  TSRSOverrideEvents& FOverrides;
};

}  // namespace

TSRSRepository::TSRSRepository(TKovaObject* AOwner, ISRSEngine* AEngine, ISRSStorageAdapter* AAdapter)
    : TKovaObject(AOwner), FEngine(AEngine), FAdapter(AAdapter) {
  KOVA_TRACK();
  KOVA_ASSERT(AEngine, "TSRSRepository.Create: Engine is nil");
  KOVA_ASSERT(AAdapter, "TSRSRepository.Create: Adapter is nil");
  // The parts get the same adapter and have this object as owner, so they need no release of their
  // own here.
  FEvents = New<TSRSRepositoryEvents>(this, AAdapter);
  FState = New<TSRSRepositoryState>(this, AAdapter);
  FQueries = New<TSRSRepositoryQueries>(this, AAdapter);
  // The configuration object is needed only to produce the default snapshot and is released at the
  // end of this statement; the snapshot stays.
  FConfigSnapshot = TOwnedPtr<TSRSConfig>(New<TSRSConfig>(this))->ToSnapshot();
}

void TSRSRepository::SetConfigSnapshot(const TSRSConfigSnapshot& AConfig) {
  KOVA_TRACK();
  // The snapshot is used when RecalculateAllState replays events. Setting it rewrites no stored
  // state, so a change shows only after the next rebuild.
  FConfigSnapshot = AConfig;
}

TSRSCardCandidates TSRSRepository::QueryCards(const TSRSCardQuery& AQuery) {
  KOVA_TRACK();
  return FQueries->QueryCards(AQuery.UserId, AQuery.DeckId, AQuery);
}

std::vector<TSRSDistractorCandidate> TSRSRepository::QueryDistractors(const TSRSDistractorQuery& AQuery) {
  KOVA_TRACK();
  return FQueries->QueryDistractors(AQuery.UserId, AQuery.DeckId, AQuery);
}

void TSRSRepository::AppendEvent(const TSRSAnswerEvent* AEvent) {
  KOVA_TRACK();
  FEvents->AppendEvent(AEvent);
}

TSRSAnswerEvents TSRSRepository::GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) {
  KOVA_TRACK();
  return FEvents->GetEvents(AUserId, AFromDate, AToDate);
}

TSRSEventOutlineSpan TSRSRepository::GetEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate) {
  KOVA_TRACK();
  return FEvents->GetEventOutlines(AUserId, AFromDate, AToDate);
}

TSRSAnswerEvents TSRSRepository::GetEventsByCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  return FEvents->GetEventsByCard(AUserId, ACardId);
}

void TSRSRepository::AppendOverrideEvent(const TSRSOverrideEvent* AEvent) {
  KOVA_TRACK();
  FEvents->AppendOverrideEvent(AEvent);
}

TSRSOverrideEvents TSRSRepository::GetAllOverrideEvents(const std::string& AUserId) {
  KOVA_TRACK();
  return FEvents->GetAllOverrideEvents(AUserId);
}

TSRSCardState TSRSRepository::GetCardState(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  return FState->GetCardState(AUserId, ACardId);
}

TSRSCardStates TSRSRepository::GetCardStates(const std::string& AUserId, const TStringArray& ACardIds) {
  KOVA_TRACK();
  // Goes straight to the adapter with the whole list of ids, instead of one GetCardState call for
  // each card.
  return FAdapter->ReadCardStates(AUserId, ACardIds);
}

void TSRSRepository::UpdateCardState(const std::string& AUserId, const std::string& ACardId,
                                     const TSRSCardState& AState) {
  KOVA_TRACK();
  FState->UpdateCardState(AUserId, ACardId, AState);
}

TSRSUserState TSRSRepository::GetUserState(const std::string& AUserId) {
  KOVA_TRACK();
  return FState->GetUserState(AUserId);
}

void TSRSRepository::UpdateUserState(const std::string& AUserId, const TSRSUserState& AState) {
  KOVA_TRACK();
  FState->UpdateUserState(AUserId, AState);
}

TSRSDeckState TSRSRepository::GetDeckState(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FState->GetDeckState(AUserId, ADeckId);
}

void TSRSRepository::UpdateDeckState(const std::string& AUserId, const std::string& ADeckId,
                                     const TSRSDeckState& AState) {
  KOVA_TRACK();
  FState->UpdateDeckState(AUserId, ADeckId, AState);
}

TSRSSessionState TSRSRepository::GetSessionState(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FState->GetSessionState(AUserId, ADeckId);
}

void TSRSRepository::UpdateSessionState(const std::string& AUserId, const std::string& ADeckId,
                                        const TSRSSessionState& AState) {
  KOVA_TRACK();
  FState->UpdateSessionState(AUserId, ADeckId, AState);
}

void TSRSRepository::RecalculateAllState(const std::string& AUserId) {
  KOVA_TRACK();
  TSRSAnswerEvents events = FEvents->GetAllEvents(AUserId);
  TSRSOverrideEvents overrides;
  // Stands between the two reads on purpose: if reading the overrides throws, the answer events
  // already read are still freed. The guard also outlives the atomic write below, which uses both
  // lists.
  TEventsGuard freeEvents(events, overrides);
  overrides = FEvents->GetAllOverrideEvents(AUserId);

  // Every write of the rebuild lands together, or none does.
  FAdapter->WriteAtomically([&] {
    // Only cards the engine returns a state for are written; this loop does not touch the stored
    // state of others.
    for (const TSRSCardState& state : FEngine->ReplayAllEvents(FConfigSnapshot, events, overrides))
      FState->UpdateCardState(AUserId, state.CardId, state);

    // Full recounts of (card, chosen wrong card), both ids compared exactly.
    std::map<std::pair<std::string, std::string>, int32_t> confusions;
    for (const TSRSAnswerEvent* event : events)
      if (!event->Correct && !event->ChosenAnswerId.empty()) ++confusions[{event->CardId, event->ChosenAnswerId}];
    // Written straight to the adapter, because UpdateConfusionEntry would add one to the stored
    // count. Three wrong answers on one card with the same choice are written as a count of 3, so
    // running the rebuild again gives 3 and not 6.
    for (const auto& [pair, count] : confusions) FAdapter->WriteConfusionEntry({AUserId, pair.first, pair.second, count});

    // Starts from a new state and not from the stored one, so fields not set below are written
    // with their defaults.
    TSRSUserState userState;
    userState.UserId = AUserId;
    userState.RetentionRate30d = FEngine->CalculateRetentionRate(events, 30);
    // Today and the six days before it make seven: if today is day 100, events from day 94 on
    // count.
    const TDateTime firstDay = Today() - 6;
    // A set, since a session has many answers but counts once.
    std::set<std::string, TTextLess> sessions;
    for (const TSRSAnswerEvent* event : events)
      if (!event->SessionId.empty() && DateOf(event->TimestampUTC) >= firstDay) sessions.insert(event->SessionId);
    userState.SessionsLast7d = static_cast<int32_t>(sessions.size());
    FState->UpdateUserState(AUserId, userState);

    // Called inside the atomic write, so the deck medians are kept or dropped together with the
    // rest.
    UpdateDeckBaselineFromEvents(AUserId, events);
  });
}

void TSRSRepository::UpdateDeckBaselineFromEvents(const std::string& AUserId, const TSRSAnswerEvents& AEvents) {
  KOVA_TRACK();
  std::map<std::string, std::vector<int32_t>> timesByDeck;
  for (const TSRSAnswerEvent* event : AEvents) {
    if (event->DeckId.empty()) continue;
    // The list is made before the time is checked, so a deck whose events all have times of 0 or
    // less still gets an entry. Its state is then written with what the engine returns for an
    // empty list.
    std::vector<int32_t>& times = timesByDeck[event->DeckId];
    if (event->ResponseTimeMs > 0) times.push_back(event->ResponseTimeMs);
  }
  for (const auto& [deckId, times] : timesByDeck) {
    // Reads the stored state first because only the median is recomputed; the band and placement
    // fields that GetBandProgress uses must survive the write.
    TSRSDeckState state = FState->GetDeckState(AUserId, deckId);
    state.RollingMedianResponseTimeMs = FEngine->CalculateRollingMedianRT(times);
    // The ids are set again so that the written state carries them whatever the read returned.
    state.UserId = AUserId;
    state.DeckId = deckId;
    FState->UpdateDeckState(AUserId, deckId, state);
  }
}

TSRSConfusionEntries TSRSRepository::GetCardConfusions(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  return FState->GetCardConfusions(AUserId, ACardId);
}

void TSRSRepository::UpdateConfusionEntry(const std::string& AUserId, const std::string& ACardId,
                                          const std::string& AConfusedWithId) {
  KOVA_TRACK();
  FState->UpdateConfusionEntry(AUserId, ACardId, AConfusedWithId);
}

void TSRSRepository::FlagCardImportant(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FState->FlagCardImportant(AUserId, ACardId);
}

bool TSRSRepository::IsCardImportant(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  // The flag is read directly from the adapter, while FlagCardImportant sets it through the state
  // part; both use cfImportant.
  return FAdapter->ReadCardFlag(AUserId, ACardId, cfImportant);
}

void TSRSRepository::FlagCardTooEasy(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FState->FlagCardTooEasy(AUserId, ACardId);
}

void TSRSRepository::IgnoreCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FState->IgnoreCard(AUserId, ACardId);
}

void TSRSRepository::UnignoreCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FState->UnignoreCard(AUserId, ACardId);
}

TStringArray TSRSRepository::GetLeeches(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FQueries->GetLeeches(AUserId, ADeckId);
}

int32_t TSRSRepository::GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) {
  KOVA_TRACK();
  return FQueries->GetMasteredCount(AUserId, ADeckId, AMinStage);
}

TSRSBandProgress TSRSRepository::GetBandProgress(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  const TSRSDeck* deck = LoadDeck(ADeckId);
  // An unknown deck is an error here, unlike in LoadDeck, which returns null for it. The check
  // comes before the learner's state is read.
  if (!deck) throw ESRSConfigError("Deck not found: " + ADeckId);
  const TSRSDeckState state = FState->GetDeckState(AUserId, ADeckId);
  TSRSBandProgress progress;
  // The number of bands belongs to the deck and is the same for every learner; the other values
  // come from this learner's state in the deck.
  progress.TotalBands = deck->TotalBands();
  progress.KnownBands = state.KnownBands;
  progress.CurrentBand = state.CurrentBand;
  progress.FrontierBand = state.FrontierBand;
  progress.PlacementStatus = state.PlacementStatus;
  progress.BandSamplesDone = state.BandSamplesDone;
  progress.BandCorrectCount = state.BandCorrectCount;
  return progress;
}

TStringArray TSRSRepository::GetCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId) {
  KOVA_TRACK();
  return FQueries->GetCardIdsByConceptId(ADeckId, AConceptId);
}

TSRSCardSkillTypes TSRSRepository::GetCardSkillTypes(const std::string& ADeckId, const TStringArray& ACardIds) {
  KOVA_TRACK();
  return FAdapter->ReadCardSkillTypes(ADeckId, ACardIds);
}

int32_t TSRSRepository::GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId, TDate AToday) {
  KOVA_TRACK();
  return FQueries->GetCardsDueToday(AUserId, ADeckId, AToday);
}

TSRSDeck* TSRSRepository::LoadDeck(const std::string& ADeckId) {
  KOVA_TRACK();
  const auto cached = FDeckCache.find(ADeckId);
  // Later calls get the same object, which the repository owns, so a change made through the
  // pointer is seen by all who load that deck.
  if (cached != FDeckCache.end()) return cached->second;
  const TOwnedPtr<TSRSDeck> read(FAdapter->ReadDeck(ADeckId));
  if (!read) return nullptr;
  // A copy of the repository's own, so that the cache outlives the adapter's objects.
  TSRSDeck* deck = New<TSRSDeck>(this);
  // The copy is made field by field. A field added to TSRSDeck needs a line here, or loaded decks
  // will show its default.
  deck->Id = read->Id;
  deck->Name = read->Name;
  deck->Description = read->Description;
  deck->TotalCards = read->TotalCards;
  deck->BandSize = read->BandSize;
  // The key is the id that was asked for, not the one in the deck read, so the next call with the
  // same text finds it.
  FDeckCache.emplace(ADeckId, deck);
  return deck;
}

TSRSCard* TSRSRepository::ReadCard(const std::string& ADeckId, const std::string& ACardId) {
  KOVA_TRACK();
  const TOwnedPtr<TSRSCard> read(FAdapter->ReadCard(ADeckId, ACardId));
  // Unlike decks, cards are not cached: each call reads again and makes another clone with the
  // repository as owner. The object the adapter returned is released on leaving.
  return read ? TSRSCard::Clone(this, *read) : nullptr;
}

void TSRSRepository::WriteAtomically(const std::function<void()>& AWrites, TSRSDurability ADurability) {
  KOVA_TRACK();
  // Repository writes called from within AWrites reach the same adapter and so fall under this one
  // atomic write. The durability is passed on as given.
  FAdapter->WriteAtomically(AWrites, ADurability);
}

}  // namespace Kova
