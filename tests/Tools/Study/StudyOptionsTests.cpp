// The wrong options of the shipped deck on a learner folder opened as the
// product opens it: every card asked through the study-session service at
// each stage band that draws its options differently, and never an option
// whose answer the card accepts as its own.
#include <gtest/gtest.h>

#include <map>

#include "Kova.Platform.DateTime.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Repository.h"
#include "Kova.SRS.Service.h"
#include "Kova.SRS.Storage.Relational.h"
#include "StudyRuntime.h"
#include "StudyTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// The next card it hands out is the one set, as the encouragement card: the
// cards answered correctly in the session are drawn from after a run of misses.
class TEncouragingService : public TSRSService {
public:
  using TSRSService::TSRSService;
  void Encourage(const TSRSCardCandidate& ACard) {
    TSRSSessionState session = SessionState();
    session.ConsecutiveMisses = session.DopamineThreshold + 1;
    SetSessionState(session);
    RecentlyCorrect().assign(1, ACard);
  }
};

TEST(StudyOptions, NoWrongOptionOfTheShippedDeckIsAnAnswerTheCardAccepts) {
  TTempFolder folder;
  TStudyRuntime runtime(folder / "support");
  TStudyStores* stores = New<TStudyStores>(runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, folder / "users");
  TSRSRelationalStorageAdapter* adapter = stores->Adapter();
  const std::string userId = "learner";
  const std::string deckId = stores->DeckUuid();
  TSRSEngine* engine = New<TSRSEngine>(stores);
  TSRSRepository* repository = New<TSRSRepository>(stores, engine, adapter);
  TEncouragingService* service = New<TEncouragingService>(stores, engine, repository);
  const TSRSDeck* deck = repository->LoadDeck(deckId);
  ASSERT_NE(deck, nullptr);

  // A learner past the placement test at the last band who has started every
  // card, so that every card and pool is open to every card.
  TSRSDeckState placed = repository->GetDeckState(userId, deckId);
  placed.PlacementStatus = psComplete;
  placed.CurrentBand = placed.FrontierBand = deck->TotalBands();
  repository->UpdateDeckState(userId, deckId, placed);
  const TSRSCardCandidates cards = adapter->ReadCardCandidates(userId, deckId, {});
  ASSERT_EQ(cards.size(), static_cast<size_t>(deck->TotalCards));
  std::map<std::string, TOwnedPtr<TSRSCard>> definitions;
  for (const TSRSCardCandidate& card : cards)
    definitions.emplace(card.CardId, repository->ReadCard(deckId, card.CardId));
  const TDate today = Today();
  adapter->WriteAtomically([&] {
    for (const TSRSCardCandidate& card : cards)
      adapter->WriteCardState(userId, card.CardId, {card.CardId, 1, 1, today + 30, today - 1, 0, false, 1, 1});
  });

  service->StartSession(userId, deckId);
  // Below 3 any pool; from 3 the card's own pool of started cards first; from
  // 5 its confusable cards before them; from 9 the cards confused with it.
  for (const int32_t stage : {0, 3, 5, 9}) {
    for (TSRSCardCandidate card : cards) {
      card.Stage = stage;
      service->Encourage(card);
      const TSRSNextCardResult question = service->GetNextCard(userId, deckId);
      ASSERT_EQ(question.CardId, card.CardId);
      ASSERT_EQ(question.DistractorIds.size(), 2u);
      const TSRSCard& asked = *definitions.at(card.CardId);
      for (const std::string& option : question.DistractorIds) {
        const std::string& text = definitions.at(option)->Answer.Text;
        EXPECT_FALSE(asked.Accepts(text)) << "stage " << stage << ": " << asked.Prompt.Text << " (" << asked.Id
                                          << ") offers \"" << text << "\" (" << option << ")";
      }
    }
  }
}

}  // namespace
}  // namespace Kova
