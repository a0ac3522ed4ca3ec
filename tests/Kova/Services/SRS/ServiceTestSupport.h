#pragma once
// The study-session service over the real engine and a counting repository
// in memory, with the process clock standing at 10:00 local time on kToday.
// The service under test lets a test set the session as recorded answers
// would leave it (misses in a row, cards answered correctly, its id).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FakeSRSRepository.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Service.h"
#include "SRSTestSupport.h"
#include "StorageTestSupport.h"
#include "TestRoot.h"

namespace Kova::Testing {

constexpr TDate kToday = 46000;
inline const std::string kUser = "user-1";
inline const std::string kDeck = "es-nl";

class TProbeService : public TSRSService {
public:
  using TSRSService::TSRSService;
  using TSRSService::RecentResponseTimes;
  using TSRSService::SessionState;

  void Change(const std::function<void(TSRSSessionState&)>& AChange) {
    TSRSSessionState session = SessionState();
    AChange(session);
    SetSessionState(session);
  }
  void AddRecentlyCorrect(const TSRSCardCandidate& ACard) { RecentlyCorrect().push_back(ACard); }
};

inline TSRSCardCandidate Candidate(const std::string& AId, int32_t ARank, int32_t AStage = 0, TDate ADue = 0) {
  TSRSCardCandidate card;
  card.CardId = AId;
  card.Rank = ARank;
  card.Stage = AStage;
  card.DueDate = ADue;
  return card;
}

// The deck state of kUser once the placement test in ADeckId ended at AFrontier.
inline TSRSDeckState CompletedPlacement(const std::string& ADeckId, int32_t AFrontier) {
  TSRSDeckState state;
  state.UserId = kUser;
  state.DeckId = ADeckId;
  state.PlacementStatus = psComplete;
  state.CurrentBand = AFrontier;
  state.FrontierBand = AFrontier;
  return state;
}

class TServiceTest : public ::testing::Test {
protected:
  TLocalDayClock FClock{kToday, 10};
  TOwnedPtr<TTestRoot> FRoot{New<TTestRoot>()};
  TSRSEngine* FEngine = New<TSRSEngine>(FRoot.get());
  TFakeSRSRepository* FRepo = New<TFakeSRSRepository>(FRoot.get());
  TProbeService* FService = New<TProbeService>(FRoot.get(), FEngine, FRepo);

  // A deck of 300 cards in bands of 100 whose placement test is over at AFrontier,
  // with enough wrong options for any card.
  void PlacedDeck(int32_t AFrontier = 2) {
    FRepo->AddDeck(kDeck, 300, 100);
    FRepo->DeckStates[{kUser, kDeck}] = CompletedPlacement(kDeck, AFrontier);
    FRepo->Distractors = {{"d1", "", 0}, {"d2", "", 0}, {"d3", "", 0}};
  }
  // A new repository and service, the old ones left to the root.
  void Reset() {
    FRepo = New<TFakeSRSRepository>(FRoot.get());
    FService = New<TProbeService>(FRoot.get(), FEngine, FRepo);
  }
  void Configure(const std::function<void(TSRSConfig&)>& AChange) {
    TSRSConfig* config = New<TSRSConfig>(FRoot.get());
    AChange(*config);
    FService->SetConfig(config);
    FreeObject(config);
  }
  const TSRSSessionState& Session() const { return FService->SessionState(); }
  const TSRSSessionState& StoredSession() { return FRepo->Sessions[{kUser, kDeck}]; }
  TSRSDeckState& StoredDeckState() { return FRepo->DeckStates[{kUser, kDeck}]; }
  TSRSNextCardResult Next() { return FService->GetNextCard(kUser, kDeck); }
};

}  // namespace Kova::Testing
