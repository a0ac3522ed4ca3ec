// The shipped deck through the study-session service on real storage: every
// card asked at each stage band that draws its wrong options differently,
// and never a wrong option that the card accepts as its own answer.
#include <gtest/gtest.h>

#include <map>

#include "Kova.Platform.Files.h"
#include "Kova.SRS.Repository.h"
#include "ServiceTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

const char* const kShippedDeckId = "es-nl_no-conjugations";

class SRSShippedDeckOptions : public TStorageTest {
protected:
  std::string DeckSource() const override { return PlatformFiles::ReadFile(KOVA_SHIPPED_DECK_SOURCE); }
  TLocalDayClock Clock{kToday, 10};
};

TEST_F(SRSShippedDeckOptions, NoWrongOptionIsAnAnswerTheCardAccepts) {
  Open();
  TSRSEngine* engine = New<TSRSEngine>(Root.get());
  TSRSRepository* repository = New<TSRSRepository>(Root.get(), engine, Adapter);
  TProbeService* service = New<TProbeService>(Root.get(), engine, repository);
  const TSRSDeck* deck = repository->LoadDeck(kShippedDeckId);
  ASSERT_NE(deck, nullptr);

  // A learner past the placement test at the last band who has started every
  // card, so that every pool is open to every card.
  repository->UpdateDeckState(kUser, kShippedDeckId, CompletedPlacement(kShippedDeckId, deck->TotalBands()));
  const TSRSCardCandidates cards = Adapter->ReadCardCandidates(kUser, kShippedDeckId, {});
  ASSERT_EQ(cards.size(), static_cast<size_t>(deck->TotalCards));
  std::map<std::string, TOwnedPtr<TSRSCard>> definitions;
  for (const TSRSCardCandidate& card : cards)
    definitions.emplace(card.CardId, repository->ReadCard(kShippedDeckId, card.CardId));
  Adapter->WriteAtomically([&] {
    for (const TSRSCardCandidate& card : cards)
      Adapter->WriteCardState(kUser, card.CardId, {card.CardId, 1, 1, kToday + 30, kToday - 1, 0, false, 1, 1});
  });

  // Each card comes as the encouragement card, drawn from the cards answered
  // correctly in the session: here that card alone, at the stage asked for.
  service->StartSession(kUser, kShippedDeckId);
  service->Change([](TSRSSessionState& ASession) { ASession.ConsecutiveMisses = 1000; });
  // Below 3 any pool; from 3 the card's pool of started cards; from 5
  // confusable cards first; from 9 confused ones first.
  for (const int32_t stage : {0, 3, 5, 9}) {
    for (TSRSCardCandidate card : cards) {
      card.Stage = stage;
      service->ClearRecentlyCorrect();
      service->AddRecentlyCorrect(card);
      const TSRSNextCardResult question = service->GetNextCard(kUser, kShippedDeckId);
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
