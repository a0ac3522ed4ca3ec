// The SRS storage adapter over a large deck made by the deck builder: writing
// one answer event (log line flushed to disk, then its row), reading the
// states of 500 cards, the candidates of a due-review and of a new-card
// request, the wrong-answer candidates of a target card, today's due count,
// the event outlines a session start reads, and building the deck itself.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <filesystem>
#include <string>

#include "DeckBuilder.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"

namespace {

// Both the deck's size and the wrap-around for WriteEvent's card ids, so the ids made from it stay
// within card-1 to card-20000.
constexpr int kCards = 20000;
// Set by main before the benchmarks run and used by them without a check. Both pointers are of use
// only while main's inner block holds the root.
Kova::TSRSRelationalStorageAdapter* gAdapter = nullptr;
Kova::TKovaObject* gRoot = nullptr;

// One header line, then a card line and a tag line for each card. The card's number doubles as its
// rank, which ReadNewCandidates relies on to pick its band.
std::string DeckSource(int ACards) {
  std::string source = "deck|bench|Bench|Large deck|es|nl|1|50\n";
  for (int i = 1; i <= ACards; ++i) {
    const std::string id = "card-" + std::to_string(i);
    source += "card|" + id + "|concept-" + std::to_string(i) + "|forward|vocab|nouns|pool|" + std::to_string(i) +
              "|palabra " + std::to_string(i) + "|woord " + std::to_string(i) + "\n";
    // Integer division: cards 1 to 49 get band-0, card 50 starts band-1, and card 20000 is alone
    // in band-400.
    source += "tag|" + id + "|band-" + std::to_string(i / 50) + "\n";
  }
  return source;
}

// The source text is made before the loop, so only the build is timed. The file lies outside
// main's bench folder, away from the deck the adapter has open.
void BuildDeck(benchmark::State& state) {
  const std::string source = DeckSource(static_cast<int>(state.range(0)));
  const std::string path = (std::filesystem::temp_directory_path() / "kova-srs-bench-build.db").string();
  for (auto _ : state) Kova::TSRSDeckBuilder::Build(gRoot, source, path);
  std::filesystem::remove(path);
}

// One event object serves every pass, and only its id, card and time change. The events go to
// user-1, apart from the user-2 events that ReadEventOutlines asks for.
void WriteEvent(benchmark::State& state) {
  auto* event = Kova::New<Kova::TSRSAnswerEvent>(gRoot);
  event->UserId = "user-1";
  event->DeckId = "bench";
  event->SessionId = "session-1";
  event->DistractorIds = {"card-2", "card-3", "card-4"};
  int i = 0;
  for (auto _ : state) {
    ++i;
    event->EventId = "event-" + std::to_string(i);
    // Pass 1 takes card-2, pass 19999 card-20000 and pass 20000 starts over at card-1.
    event->CardId = "card-" + std::to_string(i % kCards + 1);
    event->TimestampUTC = 46000 + i / 1000.0;
    gAdapter->WriteEvent(event);
  }
  event->Free();
}

void ReadCardStates(benchmark::State& state) {
  // Steps of 7 spread the ids from card-7 to card-3500, all within the 5000 cards main gave a
  // state.
  Kova::TStringArray ids;
  for (int i = 1; i <= 500; ++i) ids.push_back("card-" + std::to_string(i * 7));
  for (auto _ : state) benchmark::DoNotOptimize(gAdapter->ReadCardStates("user-1", ids));
}

// Due reviews with every filter of the study loop: 5000 states, 20000 cards.
void ReadDueCandidates(benchmark::State& state) {
  // Of main's states, the stage filter drops cards whose number divides by 10, and the date filter
  // keeps remainders 0 to 15 by 30: card-37 (stage 7, due 46007) passes both, card-20 neither.
  Kova::TSRSStorageFilter filter;
  filter.MinStage = 1;
  filter.MaxDueDate = 46015;
  filter.ExcludeShownSinceDate = 46000;
  filter.ExcludeIgnored = true;
  filter.ExcludeUnsatisfiedPrerequisites = true;
  for (auto _ : state) benchmark::DoNotOptimize(gAdapter->ReadCardCandidates("user-1", "bench", filter));
}

// Stage-0 states and new cards of one band of 100 ranks.
void ReadNewCandidates(benchmark::State& state) {
  // The band straddles the last card with a state: 4951 to 5000 have one, of which only 4960,
  // 4970, 4980, 4990 and 5000 are at stage 0, and 5001 to 5050 have none.
  Kova::TSRSStorageFilter filter;
  filter.MaxStage = 0;
  filter.RankMin = 4951;
  filter.RankMax = 5050;
  filter.ExcludeShownSinceDate = 46000;
  for (auto _ : state) benchmark::DoNotOptimize(gAdapter->ReadCardCandidates("user-1", "bench", filter));
}

// The engine's distractor request: the target's whole pool of 20000 cards,
// both preferences, cut to 50 (state.range(0) 0), or only the learner's
// active cards of it (1).
void ReadDistractorCandidates(benchmark::State& state) {
  Kova::TSRSDistractorFilter filter;
  filter.TargetCardId = "card-100";
  filter.DistractorPool = "pool";
  filter.PreferConfusedWith = true;
  filter.PreferConfusable = true;
  filter.OnlyActiveCards = state.range(0) == 1;
  filter.MaxResults = 50;
  for (auto _ : state) benchmark::DoNotOptimize(gAdapter->ReadDistractorCandidates("user-1", "bench", filter));
}

// A session start's read: the outlines of a learner's 3000 events of 30 days.
void ReadEventOutlines(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gAdapter->ReadEventOutlines("user-2", 46000, 46030));
}

void CountCardsDue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gAdapter->CountCardsDue("user-1", 46015, 1));
}

// A fixed single iteration keeps the library from repeating the long build to fill its minimum
// time.
BENCHMARK(BuildDeck)->Arg(kCards)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WriteEvent)->Name("WriteEvent/log-then-row");
BENCHMARK(ReadCardStates)->Name("ReadCardStates/500-of-5000");
BENCHMARK(ReadDueCandidates)->Name("ReadCardCandidates/due-of-5000")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadNewCandidates)->Name("ReadCardCandidates/new-in-band")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDistractorCandidates)->Name("ReadDistractorCandidates/pool-of-20000")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDistractorCandidates)->Name("ReadDistractorCandidates/active-of-5000")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CountCardsDue)->Name("CountCardsDue/of-5000");
BENCHMARK(ReadEventOutlines)->Name("ReadEventOutlines/3000")->Unit(benchmark::kMillisecond);

}  // namespace

// Prepares the deck, the learner's states and the events once, since the benchmarks share them
// through gAdapter.
int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-srs-bench";
  // Clears what an interrupted run may have left, so that the counts in the benchmark names hold.
  std::filesystem::remove_all(folder);
  {
    // The root lives in a block of its own so that it is gone before the folder is deleted;
    // Windows refuses to delete files still open.
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    gRoot = root.get();
    auto* decks = Kova::New<Kova::TSmartFolder>(gRoot, nullptr, (folder / "decks").string());
    auto* users = Kova::New<Kova::TSmartFolder>(gRoot, nullptr, (folder / "users").string());
    decks->CreateFolder();
    // The deck must be complete before the store below opens it, because that store is read-only.
    Kova::TSRSDeckBuilder::Build(gRoot, DeckSource(kCards), (folder / "decks" / "bench.db").string());
    Kova::TDataStoreOptions readOnly;
    readOnly.ReadOnly = true;
    auto* deck = Kova::New<Kova::TDataStore>(gRoot, "bench", Kova::dbSQLite, decks, readOnly);
    auto* learner = Kova::New<Kova::TDataStore>(gRoot, "learner", Kova::dbSQLite, users);
    Kova::IStorageLineLog* log = Kova::TStorageJSONL::CreateRotatingLineLog(
        gRoot, users->GetFile("srs.events.jsonl"), "AAAAAAAAAAAAAAAAAAAAAA", 100);
    gAdapter = Kova::New<Kova::TSRSRelationalStorageAdapter>(gRoot, deck, learner, log);
    // One transaction for all states and flags, which spares SQLite a commit for each of the 5050
    // writes.
    learner->BeginTransaction();
    for (int i = 1; i <= 5000; ++i) {
      const std::string id = "card-" + std::to_string(i);
      gAdapter->WriteCardState("user-1", id, Kova::TSRSCardState{id, i % 10, 3, 46000.0 + i % 30});
    }
    // Flags card-13 to card-650, all cards with a state, so the due request's ignored filter has
    // something to drop.
    for (int i = 1; i <= 50; ++i) gAdapter->WriteCardFlag("user-1", "card-" + std::to_string(i * 13), Kova::cfIgnored);
    learner->CommitTransaction();
    auto* event = Kova::New<Kova::TSRSAnswerEvent>(gRoot);
    event->UserId = "user-2";
    event->DeckId = "bench";
    for (int i = 1; i <= 3000; ++i) {
      event->EventId = "outline-" + std::to_string(i);
      event->CardId = "card-" + std::to_string(i);
      // Forty events a session, except that session-0 has 39 and session-75 only the last one.
      event->SessionId = "session-" + std::to_string(i / 40);
      // A hundred events a day: event 250 falls at 46002.5, and event 3000 at 46030, the end of
      // the range ReadEventOutlines asks for.
      event->TimestampUTC = 46000 + i / 100.0;
      event->IsFirstShowingToday = i % 5 != 0;
      gAdapter->WriteEvent(event);
    }
    event->Free();
    RunRegisteredBenchmarks(argc, argv);
  }
  std::filesystem::remove_all(folder);
  Kova::FinalizeUnits();
  return 0;
}
