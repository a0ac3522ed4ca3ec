#pragma once
// The study-session adapter's tests: real stores in a temporary folder (a
// small deck made by the deck builder, the learner store, the event log and
// the relational storage adapter over them), the users folder the
// daily-activity file goes to, a fixed wall clock at noon, a counter that moves
// only when the test moves it, and what reaches the main thread's exception
// event. A stand-in engine answers from a script when a test puts it in the
// facade's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DeckBuilder.h"
#include "Kova.Core.Threading.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Host.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Subsystem.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"
#include "PumpUntil.h"
#include "Quillo.Globals.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "TempFolder.h"
#include "TestCounter.h"
#include "TestRoot.h"

namespace Quillo::Testing {

using namespace Kova;
using Kova::Testing::PumpUntil;
using Kova::Testing::TTempFolder;
using Kova::Testing::TTestCounter;
using Kova::Testing::TTestRoot;

// Six cards; each answer is "a-" and the card id, each prompt "q-" and the id.
inline const char* const SmallDeckSource =
    "deck|es-nl|Spanish|Words|es|nl|1|3\n"
    "card|c1|k1|forward|vocab|nouns|pool-a|1|q-c1|a-c1\n"
    "card|c2|k2|forward|vocab|nouns|pool-a|2|q-c2|a-c2\n"
    "card|c3|k3|forward|vocab|nouns|pool-a|3|q-c3|a-c3\n"
    "card|c4|k4|forward|vocab|nouns|pool-a|4|q-c4|a-c4\n"
    "card|c5|k5|forward|vocab|nouns|pool-a|5|q-c5|a-c5\n"
    "card|c6|k6|forward|vocab|nouns|pool-a|6|q-c6|a-c6\n";

// A card as the deck above defines it.
inline TSRSCardInfo CardOf(const std::string& AId) {
  TSRSCardInfo card;
  card.Id = AId;
  card.Prompt.Text = "q-" + AId;
  card.Answer.Text = "a-" + AId;
  card.Rank = 7;
  return card;
}

// What the stand-in engine was asked and what it answers. Shared with the
// test, so it outlives the engine, which goes with the adapter.
struct TEngineScript {
  std::mutex Lock;
  // The answers of GetNextCard, in turn; a card c1 with d1 and d2 once they are used up.
  std::deque<std::function<TSRSNextCardResult()>> NextCards;
  TSRSPlacementStatus Placement = psComplete;
  // The figures GetBandProgress answers (with Placement's status) and GetSessionStats answers.
  TSRSBandProgress Band;
  TSRSSessionStats Stats;
  // When set, the rank of every card definition instead of CardOf's.
  std::optional<int32_t> Rank;
  int32_t TotalExposuresBefore = 0;
  // "GetNextCard" and "RecordAnswer <card>/<chosen>/<ms>", in the order the worker ran them.
  std::vector<std::string> Calls;
  // While not set, GetNextCard waits after it has set Entered.
  std::shared_ptr<TManualEvent> Gate;
  TManualEvent Entered;
  std::atomic<bool> Returned{false};

  std::vector<std::string> TakeCalls() {
    std::lock_guard<std::mutex> guard(Lock);
    return std::exchange(Calls, {});
  }
  int Count(const std::string& ACall) {
    std::lock_guard<std::mutex> guard(Lock);
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), ACall));
  }
};

inline TSRSNextCardResult CardResult(const std::string& AId, std::vector<std::string> ADistractors) {
  TSRSNextCardResult result;
  result.Status = ncsHasCard;
  result.CardId = AId;
  result.CardType = qtNew;
  result.DistractorIds = std::move(ADistractors);
  return result;
}

inline TSRSNextCardResult StatusResult(TSRSNextCardStatus AStatus) {
  TSRSNextCardResult result;
  result.Status = AStatus;
  return result;
}

class TFakeEngine : public TSRSSubsystem {
public:
  TFakeEngine(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter, std::shared_ptr<TEngineScript> AScript)
      : TSRSSubsystem(AOwner, AAdapter), FScript(std::move(AScript)) {}

  TSRSNextCardResult GetNextCard(const std::string&, const std::string&) override {
    std::function<TSRSNextCardResult()> next = [] { return CardResult("c1", {"d1", "d2"}); };
    std::shared_ptr<TManualEvent> gate;
    {
      std::lock_guard<std::mutex> guard(FScript->Lock);
      FScript->Calls.push_back("GetNextCard");
      if (!FScript->NextCards.empty()) {
        next = FScript->NextCards.front();
        FScript->NextCards.pop_front();
      }
      gate = FScript->Gate;
    }
    if (gate) {
      FScript->Entered.SetEvent();
      gate->WaitFor(30000);
      // Touches the engine itself: freed under the call, this is a use after free.
      ++FBlockedCalls;
      FScript->Returned = true;
    }
    return next();
  }
  TSRSAnswerResult RecordAnswer(const std::string&, const std::string& ACardId, const std::string& AChosenAnswerId,
                                int32_t AResponseTimeMs) override {
    std::lock_guard<std::mutex> guard(FScript->Lock);
    FScript->Calls.push_back("RecordAnswer " + ACardId + "/" + AChosenAnswerId + "/" + std::to_string(AResponseTimeMs));
    TSRSAnswerResult result;
    result.TotalExposuresBefore = FScript->TotalExposuresBefore;
    return result;
  }
  void StartSession(const std::string&, const std::string&) override {}
  void SetDeviceInfo(const std::string&, const std::string&) override {}
  TSRSCardInfo GetCardDefinition(const std::string&, const std::string& ACardId) override {
    TSRSCardInfo card = CardOf(ACardId);
    std::lock_guard<std::mutex> guard(FScript->Lock);
    card.Rank = FScript->Rank.value_or(card.Rank);
    return card;
  }
  TSRSBandProgress GetBandProgress(const std::string&, const std::string&) override {
    std::lock_guard<std::mutex> guard(FScript->Lock);
    TSRSBandProgress progress = FScript->Band;
    progress.PlacementStatus = FScript->Placement;
    return progress;
  }
  TSRSSessionStats GetSessionStats() const override {
    std::lock_guard<std::mutex> guard(FScript->Lock);
    return FScript->Stats;
  }
  int32_t GetMasteredCount(const std::string&, const std::string&, int32_t AMinStage) override { return AMinStage * 10; }
  int32_t GetCardsDueToday(const std::string&, const std::string&) override { return 12; }

private:
  std::shared_ptr<TEngineScript> FScript;
  int FBlockedCalls = 0;
};

// File operations whose whole-file writes fail at the last step, when the new
// file would take the old one's place; everything else works.
class TFailingWrites : public TStandardFileOperations {
protected:
  void ReplaceWith(const std::string&, const std::string&) override { throw EInOutError("disk gone"); }
};

// 2026-03-10 12:00 in a zone at UTC.
constexpr int64_t NoonMillis = (46091LL - 25569LL) * 86400000LL + 12LL * 3600000LL;

class AdapterTest : public ::testing::Test {
protected:
  void SetUp() override {
    App.Initialize();
    FSavedEvent = App.OnException;
    App.OnException = [this](TCoreObject*, const std::exception& e) {
      Raised.push_back(ExceptionClassName(e) + ": " + ExceptionMessage(e));
    };
    SetClock(&Clock);
    TSmartFolder* decks = New<TSmartFolder>(Root.get(), nullptr, Folder / "decks");
    decks->CreateFolder();
    TSRSDeckBuilder::Build(Root.get(), DeckSource(), Folder.At({"decks", "es-nl.db"}));
    UsersFolder = New<TSmartFolder>(Root.get(), nullptr, Folder / "users", UsersFileOps());
    TDataStoreOptions deck;
    deck.ReadOnly = true;
    IDataStore* deckStore = New<TDataStore>(Root.get(), "es-nl", dbSQLite, decks, deck);
    LearnerStore = New<TDataStore>(Root.get(), "QuilloSRS", dbSQLite, UsersFolder);
    IStorageLineLog* log = TStorageJSONL::CreateRotatingLineLog(
        Root.get(), UsersFolder->GetFile("srs.events.jsonl"), "AAAAAAAAAAAAAAAAAAAAAA", 100);
    StorageAdapter = New<TSRSRelationalStorageAdapter>(Root.get(), deckStore, LearnerStore, log);
  }

  void TearDown() override {
    SRSSubsystemOverride = nullptr;
    Root.reset();
    App.ProcessMessages();
    UsersFolder = nullptr;
    SetClock(nullptr);
    App.OnException = FSavedEvent;
  }

  virtual std::string DeckSource() const { return SmallDeckSource; }
  // The users folder's file operations; nil: the standard ones.
  virtual std::shared_ptr<IFileOperations> UsersFileOps() const { return nullptr; }

  // The stand-in engine takes the facade's place in adapters made from now on.
  void UseFakeEngine() {
    SRSSubsystemOverride = [script = Script](TKovaObject* AOwner, ISRSStorageAdapter* AAdapter) {
      return New<TFakeEngine>(AOwner, AAdapter, script);
    };
  }

  TQuilloSRSAdapter* NewAdapter() {
    Adapter = New<TQuilloSRSAdapter>(Root.get(), StorageAdapter, "u1", "es-nl",
                                     std::make_shared<TQuilloDailyActivityStorage>("u1"));
    Adapter->SetOnStateChanged([this](TCoreObject*) { ++StateChanges; });
    Adapter->OnSessionEnded = [this](TCoreObject*, TSessionEndReason AReason) { Ended.push_back(AReason); };
    return Adapter;
  }

  // Everything queued on the worker so far has run and its results are applied.
  void Drain() {
    std::atomic<bool> reached{false};
    Adapter->RunInBackground([&] { reached = true; }, "Test.Drain");
    ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
    App.ProcessMessages();
  }

  // A new session whose first card is on show.
  void StartAndShow() {
    Adapter->StartNewSession();
    Drain();
    ASSERT_TRUE(Adapter->GetGamePhase() == gpShowingQuestion || Adapter->GetGamePhase() == gpCalibrating);
  }

  // The 1-based index of the first answer that is not the card's own.
  int32_t WrongIndex() const {
    const TQuilloCard card = Adapter->GetCurrentCard();
    return card.CorrectIndex == 1 ? 2 : 1;
  }
  // The card id behind an answer of the card on show.
  std::string IdAt(int32_t AIndex) const { return Adapter->GetCurrentCard().Answers.at(AIndex - 1).substr(2); }

  std::string UsersPath(const std::string& AName) const { return Folder.At({"users", AName}); }

  TApplication& App = TApplication::Instance();
  TTempFolder Folder;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TFixedClock Clock{NoonMillis, 0};
  TTestCounter Counter;
  IDataStore* LearnerStore = nullptr;
  TSRSRelationalStorageAdapter* StorageAdapter = nullptr;
  std::shared_ptr<TEngineScript> Script = std::make_shared<TEngineScript>();
  TQuilloSRSAdapter* Adapter = nullptr;
  int StateChanges = 0;
  std::vector<TSessionEndReason> Ended;
  // What reached the main thread's exception event: "<class>: <message>".
  std::vector<std::string> Raised;

private:
  TApplication::TExceptionEvent FSavedEvent;
};

}  // namespace Quillo::Testing
