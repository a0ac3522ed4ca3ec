// The study-session service over the real engine, repository and storage, on
// a deck of 20000 cards with 5000 learned ones: starting a session, the first
// card of a session (the candidate list read from storage), a card from the
// session's cached list, and a placement card, which reads its band each time.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <filesystem>
#include <string>

#include "DeckBuilder.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Repository.h"
#include "Kova.SRS.Service.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"

namespace {

constexpr int kCards = 20000;
// Cards handed out before the session is started again, well within the
// 200 candidates a due request reads.
constexpr int kCardsPerSession = 100;
Kova::TSRSService* gService = nullptr;

std::string DeckSource() {
  std::string source = "deck|bench|Bench|Large deck|es|nl|1|50\n";
  for (int i = 1; i <= kCards; ++i)
    source += "card|card-" + std::to_string(i) + "|concept-" + std::to_string(i) + "|forward|vocab|nouns|pool|" +
              std::to_string(i) + "|palabra " + std::to_string(i) + "|woord " + std::to_string(i) + "\n";
  return source;
}

void StartSession(benchmark::State& state) {
  for (auto _ : state) gService->StartSession("placed", "bench");
}

void FirstCardOfSession(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    gService->StartSession("placed", "bench");
    state.ResumeTiming();
    benchmark::DoNotOptimize(gService->GetNextCard("placed", "bench"));
  }
}

void CachedCard(benchmark::State& state) {
  int handedOut = 0;
  for (auto _ : state) {
    if (handedOut % kCardsPerSession == 0) {
      state.PauseTiming();
      gService->StartSession("placed", "bench");
      gService->GetNextCard("placed", "bench");
      state.ResumeTiming();
    }
    ++handedOut;
    benchmark::DoNotOptimize(gService->GetNextCard("placed", "bench"));
  }
}

void PlacementCard(benchmark::State& state) {
  gService->StartSession("newcomer", "bench");
  for (auto _ : state) benchmark::DoNotOptimize(gService->GetNextCard("newcomer", "bench"));
}

BENCHMARK(StartSession)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstCardOfSession)->Name("GetNextCard/first-of-session")->Unit(benchmark::kMillisecond);
BENCHMARK(CachedCard)->Name("GetNextCard/from-cache")->Unit(benchmark::kMillisecond);
BENCHMARK(PlacementCard)->Name("GetNextCard/placement")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-srs-service-bench";
  std::filesystem::remove_all(folder);
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    auto* decks = Kova::New<Kova::TSmartFolder>(root.get(), nullptr, (folder / "decks").string());
    auto* users = Kova::New<Kova::TSmartFolder>(root.get(), nullptr, (folder / "users").string());
    decks->CreateFolder();
    Kova::TSRSDeckBuilder::Build(root.get(), DeckSource(), (folder / "decks" / "bench.db").string());
    Kova::TDataStoreOptions readOnly;
    readOnly.ReadOnly = true;
    auto* deck = Kova::New<Kova::TDataStore>(root.get(), "bench", Kova::dbSQLite, decks, readOnly);
    auto* learner = Kova::New<Kova::TDataStore>(root.get(), "learner", Kova::dbSQLite, users);
    Kova::IStorageLineLog* log = Kova::TStorageJSONL::CreateRotatingLineLog(
        root.get(), users->GetFile("srs.events.jsonl"), "AAAAAAAAAAAAAAAAAAAAAA", 100);
    auto* adapter = Kova::New<Kova::TSRSRelationalStorageAdapter>(root.get(), deck, learner, log);
    // "placed" has finished the placement test at band 100 and learned the
    // first 5000 cards, all due by today; "newcomer" has not started it.
    const Kova::TDate today = Kova::Today();
    learner->BeginTransaction();
    for (int i = 1; i <= 5000; ++i) {
      const std::string id = "card-" + std::to_string(i);
      adapter->WriteCardState("placed", id, Kova::TSRSCardState{id, 1 + i % 9, 3, today - i % 30});
    }
    Kova::TSRSDeckState placed;
    placed.UserId = "placed";
    placed.DeckId = "bench";
    placed.PlacementStatus = Kova::psComplete;
    placed.CurrentBand = 100;
    placed.FrontierBand = 100;
    adapter->WriteDeckState("placed", "bench", placed);
    learner->CommitTransaction();
    auto* engine = Kova::New<Kova::TSRSEngine>(root.get());
    auto* repository = Kova::New<Kova::TSRSRepository>(root.get(), engine, adapter);
    gService = Kova::New<Kova::TSRSService>(root.get(), engine, repository);
    RunRegisteredBenchmarks(argc, argv);
  }
  std::filesystem::remove_all(folder);
  Kova::FinalizeUnits();
  return 0;
}
