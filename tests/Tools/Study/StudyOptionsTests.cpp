// The wrong options of the shipped deck on a learner folder opened as the
// product opens it: every card asked through the study-session service at
// each stage band that draws its options differently, never with an option
// whose answer the card accepts as its own nor two options that read alike;
// the cards whose answers would be right for another never offered to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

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

class StudyOptions : public testing::Test {
protected:
  void SetUp() override {
    Deck = Repository->LoadDeck(DeckId);
    ASSERT_NE(Deck, nullptr);
    Cards = Adapter->ReadCardCandidates(UserId, DeckId, {});
    ASSERT_EQ(Cards.size(), static_cast<size_t>(Deck->TotalCards));
    for (const TSRSCardCandidate& card : Cards)
      Definitions.emplace(card.CardId, Repository->ReadCard(DeckId, card.CardId));
  }

  // The learner past the placement test at the last band, so that every card
  // and pool is open to every card, who has started the cards AStarted.
  void Place(const TStringArray& AStarted) {
    TSRSDeckState placed = Repository->GetDeckState(UserId, DeckId);
    placed.PlacementStatus = psComplete;
    placed.CurrentBand = placed.FrontierBand = Deck->TotalBands();
    Repository->UpdateDeckState(UserId, DeckId, placed);
    const TDate today = Today();
    Adapter->WriteAtomically([&] {
      for (const std::string& cardId : AStarted)
        Adapter->WriteCardState(UserId, cardId, {cardId, 1, 1, today + 30, today - 1, 0, false, 1, 1});
    });
    Service->StartSession(UserId, DeckId);
  }

  // ACard asked at AStage: its two wrong options.
  TStringArray Ask(TSRSCardCandidate ACard, int32_t AStage) {
    ACard.Stage = AStage;
    Service->Encourage(ACard);
    const TSRSNextCardResult question = Service->GetNextCard(UserId, DeckId);
    EXPECT_EQ(question.CardId, ACard.CardId);
    EXPECT_EQ(question.DistractorIds.size(), 2u);
    return question.DistractorIds;
  }

  const TSRSCard& Card(const std::string& AId) const { return *Definitions.at(AId); }
  // The three options of ACardId with AOptions read apart, the answer
  // comparison's way; names the first pair that does not.
  std::string Clash(const std::string& ACardId, const TStringArray& AOptions) const {
    TSRSAnswerKeys shown;
    for (const std::string& id : TStringArray{ACardId, AOptions[0], AOptions[1]})
      if (!shown.Add(Card(id).Answer.Text)) return Card(ACardId).Prompt.Text + " offers \"" + Card(id).Answer.Text + "\"";
    return "";
  }

  TTempFolder Folder;
  TStudyRuntime Runtime{Folder / "support"};
  TStudyStores* Stores =
      New<TStudyStores>(Runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, Folder / "users");
  TSRSRelationalStorageAdapter* Adapter = Stores->Adapter();
  const std::string UserId = "learner";
  const std::string DeckId = Stores->DeckUuid();
  TSRSEngine* Engine = New<TSRSEngine>(Stores);
  TSRSRepository* Repository = New<TSRSRepository>(Stores, Engine, Adapter);
  TEncouragingService* Service = New<TEncouragingService>(Stores, Engine, Repository);
  const TSRSDeck* Deck = nullptr;
  TSRSCardCandidates Cards;
  std::map<std::string, TOwnedPtr<TSRSCard>> Definitions;
};

TEST_F(StudyOptions, NoWrongOptionOfTheShippedDeckIsAnAnswerTheCardAcceptsOrReadsAsTheOther) {
  TStringArray every;
  for (const TSRSCardCandidate& card : Cards) every.push_back(card.CardId);
  Place(every);
  // Below 3 any pool; from 3 the card's own pool of started cards first; from
  // 5 its confusable cards before them; from 9 the cards confused with it.
  for (const int32_t stage : {0, 3, 5, 9}) {
    for (const TSRSCardCandidate& card : Cards) {
      const TStringArray options = Ask(card, stage);
      ASSERT_EQ(options.size(), 2u);
      for (const std::string& option : options)
        EXPECT_FALSE(Card(card.CardId).Accepts(Card(option).Answer.Text))
            << "stage " << stage << ": " << card.CardId << " offers " << option;
      EXPECT_EQ(Clash(card.CardId, options), "") << "stage " << stage << ": " << card.CardId;
    }
  }
}

TEST_F(StudyOptions, VerbsThatReadAlikeAreNeverShownTogether) {
  // Of the verbs only ser "zijn", estar "zijn (toestand, plaats)", haber
  // "hebben (hulpwerkwoord)" and tener "hebben" are started: from stage 3
  // another verb draws its options from these four alone.
  Place({"c0001", "c0004", "c0007", "c0012"});
  const auto hacer = std::find_if(Cards.begin(), Cards.end(), [](auto& c) { return c.CardId == "c0017"; });
  ASSERT_NE(hacer, Cards.end());
  for (int32_t i = 0; i < 20; ++i) {
    const TStringArray options = Ask(*hacer, 3);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(Clash(hacer->CardId, options), "") << "question " << i;
  }
}

TEST_F(StudyOptions, AnswersRightForAnotherCardAreNoWrongOptionOfIt) {
  // Asked card, then the card whose answer would be right for it as well.
  const struct {
    const char* asked;
    const char* offered;
  } pairs[] = {
      {"c0137", "c0043"},  // si: o "of"
      {"c0334", "c0034"},  // hacia: a "naar"
      {"c0101", "c0241"},  // hola: adiós "dag"
      {"c0514", "c0241"},  // hasta luego: adiós "dag"
      {"c0143", "c0170"},  // este: esto "dit"
      {"c0102", "c0067"},  // bajo: pequeño "klein"
      {"c0361", "c0047"},  // tocar: llegar "aankomen"
      {"c0883", "c0521"},  // el hueso: la pierna "het been"
      {"c0091", "c0062"},  // alto: largo "lang"
      {"c0157", "c0183"},  // ese: eso "dat"
      {"c0157", "c0107"},  // ese: que "dat"
      {"c1180", "c1085"},  // la sartén: la olla "de pan"
      // Wrong options learners were shown that are right as well.
      {"c0027", "c0197"},  // ya: ahora "nu"
      {"c0198", "c0011"},  // el campo: el país "het land"
      {"c0010", "c0011"},  // la tierra: el país "het land"
      {"c0826", "c0044"},  // desear: querer "willen"
      {"c0082", "c0317"},  // llevar: traer "brengen"
      {"c0204", "c0227"},  // recibir: conseguir "krijgen"
      {"c0636", "c0179"},  // funcionar: trabajar "werken"
      {"c1140", "c1174"},  // la noticia: el mensaje "het bericht"
      {"c0260", "c0216"},  // luego: entonces "dan"
      {"c0335", "c0002"},  // vale: bueno "goed"
      {"c0335", "c0094"},  // vale: bien "goed"
      {"c0387", "c0241"},  // buenos días: adiós "dag"
      {"c0391", "c0137"},  // como: si "als"
      {"c0617", "c0020"},  // la época: el tiempo "de tijd"
      {"c0378", "c0383"},  // lograr: alcanzar "bereiken"
      {"c0425", "c0461"},  // pronto: temprano "vroeg"
      {"c0833", "c0855"},  // imaginar: proponer "voorstellen"
      {"c0855", "c0833"},  // proponer: imaginar "zich voorstellen"
      {"c0024", "c0382"},  // qué: cuál "welke" ("¿qué libro?" is "welk boek?")
      {"c0382", "c0024"},  // cuál: qué "wat" ("¿cuál es?" is "wat is het?")
  };
  Place({});
  for (const auto& pair : pairs) {
    // The whole deck, every pool and rank: whatever a question draws from.
    TSRSDistractorFilter filter;
    filter.TargetCardId = pair.asked;
    std::set<std::string> offered;
    for (const TSRSDistractorCandidate& candidate : Adapter->ReadDistractorCandidates(UserId, DeckId, filter))
      offered.insert(candidate.CardId);
    EXPECT_GT(offered.size(), Cards.size() - 10) << pair.asked;
    EXPECT_FALSE(offered.count(pair.offered))
        << Card(pair.asked).Prompt.Text << " may offer \"" << Card(pair.offered).Answer.Text << "\"";
  }
  // "ese libro" is "dat boek", "este libro" "dit boek".
  EXPECT_TRUE(Card("c0157").Accepts("dat"));
  EXPECT_TRUE(Card("c0143").Accepts("dit"));
}

}  // namespace
}  // namespace Kova
