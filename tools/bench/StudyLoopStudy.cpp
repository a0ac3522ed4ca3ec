#include "StudyLoopStudy.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "BenchDeck.h"
#include "Kova.Core.Exceptions.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Subsystem.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using TClockTime = std::chrono::steady_clock;

constexpr const char* kUser = "bench-learner";
constexpr const char* kDeviceId = "BenchLearnerDevice0001";
constexpr int32_t kEventLinesPerSegment = 100;
constexpr int32_t kDays = 5;
constexpr int32_t kMinuteMs = 60 * 1000;

double MsSince(TClockTime::time_point AStart) {
  return std::chrono::duration<double, std::milli>(TClockTime::now() - AStart).count();
}

TStatementCounts CountsSince(const TStatementCounts& ABefore) {
  const TStatementCounts now = TDatabaseConnection::StatementCounts();
  return {now.Statements - ABefore.Statements, now.Queries - ABefore.Queries, now.RowsRead - ABefore.RowsRead,
          now.RowsWritten - ABefore.RowsWritten};
}

// Times AStep and counts its statements.
template <class F>
TBenchOperation Measure(F&& AStep) {
  const TStatementCounts before = TDatabaseConnection::StatementCounts();
  const auto start = TClockTime::now();
  AStep();
  TBenchOperation operation;
  operation.Ms = MsSince(start);
  operation.Counts = CountsSince(before);
  return operation;
}

// The stores, the event log, the adapter and the subsystem, as the product opens them.
struct TStudyStores {
  TSRSSubsystem* Subsystem = nullptr;

  TStudyStores(TKovaObject* AOwner, const std::string& AFolder, int32_t ACards) {
    auto* decks = New<TSmartFolder>(AOwner, nullptr, AFolder + "/decks");
    auto* learner = New<TSmartFolder>(AOwner, nullptr, AFolder + "/learner");
    learner->CreateFolder();
    TDataStoreOptions readOnly;
    readOnly.ReadOnly = true;
    auto* deckStore = New<TDataStore>(AOwner, TBenchDeck::DeckId(ACards), dbSQLite, decks, readOnly);
    auto* learnerStore = New<TDataStore>(AOwner, "QuilloSRS", dbSQLite, learner);
    IStorageLineLog* log = TStorageJSONL::CreateRotatingLineLog(AOwner, learner->GetFile("srs.events.jsonl"),
                                                                kDeviceId, kEventLinesPerSegment);
    auto* adapter = New<TSRSRelationalStorageAdapter>(AOwner, deckStore, learnerStore, log);
    Subsystem = New<TSRSSubsystem>(AOwner, adapter);
  }
};

}  // namespace

TBenchStudyResult TBenchStudy::Run(const std::string& AFolder, int32_t ACards, int32_t AAnswers) {
  KOVA_TRACK("TBenchStudy.Run");
  TBenchStudyResult result;
  result.Cards = ACards;
  const std::string deckId = TBenchDeck::DeckId(ACards);
  // Monday 2 March 2026, 07:00 UTC; the zone is UTC.
  TFixedClock clock(DateTimeToUnixMillis(EncodeDateTime({2026, 3, 2, 7, 0, 0, 0})), 0);
  SetClock(&clock);
  std::mt19937 random(20260302);
  const auto between = [&](int32_t ALow, int32_t AHigh) {
    return std::uniform_int_distribution<int32_t>(ALow, AHigh)(random);
  };

  TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
  TSRSNextCardResult card;
  const auto start = TClockTime::now();
  TStudyStores stores(root.get(), AFolder, ACards);
  TSRSSubsystem& srs = *stores.Subsystem;
  srs.StartSession(kUser, deckId);
  card = srs.GetNextCard(kUser, deckId);
  result.FirstCardMs = MsSince(start);

  const int32_t perDay = (AAnswers + kDays - 1) / kDays;
  int32_t answered = 0;
  for (int32_t day = 0; day < kDays && answered < AAnswers; ++day) {
    if (day > 0) {
      // The next morning.
      clock.Advance(24 * 60 * kMinuteMs - (clock.UtcMillis() % (24 * 60 * kMinuteMs)) + 7 * 60 * kMinuteMs);
      srs.StartSession(kUser, deckId);
      result.NextCards.push_back(Measure([&] { card = srs.GetNextCard(kUser, deckId); }));
    }
    int32_t untilIdle = between(30, 80);
    for (int32_t today = 0; today < perDay && answered < AAnswers; ++today) {
      if (card.Status != ncsHasCard) break;
      const int32_t responseMs = between(900, 4500);
      clock.Advance(responseMs);
      std::string chosen = card.CardId;
      if (between(1, 100) > 80 && !card.DistractorIds.empty())
        chosen = card.DistractorIds[static_cast<size_t>(between(0, static_cast<int32_t>(card.DistractorIds.size()) - 1))];
      result.Answers.push_back(Measure([&] { srs.RecordAnswer(kUser, card.CardId, chosen, responseMs); }));
      ++answered;
      // Feedback, then the next card; now and then the learner leaves for a
      // while, and the next request starts a new session.
      clock.Advance(between(600, 1500));
      if (--untilIdle == 0) {
        clock.Advance(between(10, 90) * kMinuteMs);
        untilIdle = between(30, 80);
      }
      result.NextCards.push_back(Measure([&] { card = srs.GetNextCard(kUser, deckId); }));
    }
  }
  root.reset();
  SetClock(nullptr);
  return result;
}

void TBenchStudy::Save(const TBenchStudyResult& AResult, const std::string& APath) {
  KOVA_TRACK("TBenchStudy.Save");
  std::ofstream out(APath);
  out.precision(17);
  out << "cards " << AResult.Cards << "\nfirst " << AResult.FirstCardMs << "\n";
  const auto write = [&](const char* AKind, const std::vector<TBenchOperation>& AOperations) {
    for (const TBenchOperation& o : AOperations)
      out << AKind << " " << o.Ms << " " << o.Counts.Statements << " " << o.Counts.Queries << " " << o.Counts.RowsRead
          << " " << o.Counts.RowsWritten << "\n";
  };
  write("next", AResult.NextCards);
  write("answer", AResult.Answers);
  if (!out.flush()) throw EKovaException("Cannot write the study result " + APath);
}

TBenchStudyResult TBenchStudy::Load(const std::string& APath) {
  KOVA_TRACK("TBenchStudy.Load");
  std::ifstream in(APath);
  if (!in) throw EKovaException("No study result in " + APath);
  TBenchStudyResult result;
  std::string kind;
  while (in >> kind) {
    if (kind == "cards") {
      in >> result.Cards;
    } else if (kind == "first") {
      in >> result.FirstCardMs;
    } else {
      TBenchOperation o;
      in >> o.Ms >> o.Counts.Statements >> o.Counts.Queries >> o.Counts.RowsRead >> o.Counts.RowsWritten;
      (kind == "next" ? result.NextCards : result.Answers).push_back(o);
    }
  }
  return result;
}

}  // namespace Kova
