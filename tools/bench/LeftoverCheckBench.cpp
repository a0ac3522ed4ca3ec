// The learner database's start-up check over a learner of 50,000 cards: a
// state for every card of a bench deck of 50,000 and an answer event for
// each. `Start/leftover`: a start after a crash, which finds a commit of 1,000
// card states left in the log; it takes the log in on a copy, checks the copy
// and that the log holds every answer and the learner of the file read alone,
// and then takes the log in for real (target: under 1 s);
// `Start/leftover/on-a-copy` is the engine's look at the copy alone, without
// the learner's check. `Start/older-log`: a start that finds a log of every
// page put back beside the database, older than it by 1,000 answers, which it
// checks the same way and refuses. `Start/none`: a start that finds no
// leftover, for comparison; it reads every page of the database once
// (`Start/none/quick-check` is that look alone; `Start/none/integrity-check`
// the engine's fuller check, for comparison). Before each start the files are put back as the
// crash left them, outside the timing.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <array>
#include <filesystem>
#include <string>

#include "BenchDeck.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Files.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Data.Leftovers.h"
#include "Kova.Storage.Data.PageCheck.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"

namespace {

constexpr int kCards = 50000;
const char* const kEngineFiles[] = {"", "-wal", "-shm"};

// The database's files, by kEngineFiles; an empty one is not there.
using TFiles = std::array<std::string, std::size(kEngineFiles)>;

struct TLearner {
  std::string Database;
  Kova::IStorageLineLog* EventLog = nullptr;
  Kova::TSmartFolder* Backups = nullptr;
  // As the crash left them; with no leftover; with an older log beside the database.
  TFiles Crashed;
  TFiles Closed;
  TFiles BesideAnOlderLog;
};
TLearner gLearner;

void PutBack(const TFiles& AFiles) {
  for (size_t i = 0; i < std::size(kEngineFiles); ++i) {
    const std::string path = gLearner.Database + kEngineFiles[i];
    if (i == 0 || !AFiles[i].empty())
      Kova::PlatformFiles::WriteFileFlushed(path, AFiles[i]);
    else if (Kova::PlatformFiles::FileExists(path))
      Kova::PlatformFiles::DeleteFile(path);
  }
}

// The files a start finds, by the benchmark's argument.
const TFiles& Found(int64_t AArgument) {
  return AArgument == 0 ? gLearner.Closed : AArgument == 1 ? gLearner.Crashed : gLearner.BesideAnOlderLog;
}

void Start(benchmark::State& state) {
  const TFiles& files = Found(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PutBack(files);
    state.ResumeTiming();
    try {
      Kova::TSRSLearnerDatabaseGuard::Check(gLearner.Database, *gLearner.EventLog, gLearner.Backups);
    } catch (const Kova::ESRSLearnerDatabaseDamaged&) {
      if (&files == &gLearner.BesideAnOlderLog) continue;
      throw;
    }
    if (&files == &gLearner.BesideAnOlderLog) {
      state.SkipWithError("the older log was taken in");
      break;
    }
  }
  state.counters["database_mib"] = static_cast<double>(files[0].size()) / (1 << 20);
  state.counters["log_mib"] = static_cast<double>(files[1].size()) / (1 << 20);
}

// The engine's look at the copy alone: the copies made, the log taken in on
// them, their integrity check, the copies removed.
void OnACopy(benchmark::State& state) {
  PutBack(gLearner.Crashed);
  for (auto _ : state)
    benchmark::DoNotOptimize(Kova::TDatabaseLeftovers::OutcomeOnACopy(gLearner.Database, {gLearner.Database + "-wal"}));
}

// The engine's look at every page of the database a start finds with no
// leftover, on a connection of its own as the start's: its quick check (0),
// what the start runs, or its integrity check (1), which also holds every
// index to its table's rows.
void PageCheck(benchmark::State& state) {
  PutBack(gLearner.Closed);
  for (auto _ : state) {
    Kova::TDatabaseConnection connection;
    connection.Params.Database = gLearner.Database;
    connection.Params.ReadOnly = true;
    connection.Open();
    const std::string fault = state.range(0) == 0 ? Kova::TDatabasePageCheck::PagesFault(connection, "main")
                                                  : Kova::TDatabasePageCheck::RowsFault(connection, "main");
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      break;
    }
  }
}

BENCHMARK(Start)->Name("Start/leftover")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OnACopy)->Name("Start/leftover/on-a-copy")->Unit(benchmark::kMillisecond);
BENCHMARK(Start)->Name("Start/older-log")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Start)->Name("Start/none")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(PageCheck)->Name("Start/none/quick-check")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(PageCheck)->Name("Start/none/integrity-check")->Arg(1)->Unit(benchmark::kMillisecond);

// Every card studied once: its state and its answer.
void Study(Kova::TKovaObject* AOwner, Kova::TSRSRelationalStorageAdapter* AAdapter, Kova::TDataStore* ALearner) {
  auto* event = Kova::New<Kova::TSRSAnswerEvent>(AOwner);
  event->UserId = "user-1";
  event->DeckId = Kova::TBenchDeck::DeckId(kCards);
  event->DistractorIds = {"card-2", "card-3", "card-4"};
  ALearner->BeginTransaction();
  for (int i = 1; i <= kCards; ++i) {
    const std::string id = "card-" + std::to_string(i);
    AAdapter->WriteCardState("user-1", id, Kova::TSRSCardState{id, i % 10, 3, 46000.0 + i % 30});
    event->EventId = "event-" + std::to_string(i);
    event->CardId = id;
    event->SessionId = "session-" + std::to_string(i / 40);
    event->TimestampUTC = 46000 + i / 1000.0;
    AAdapter->WriteEvent(event);
  }
  ALearner->CommitTransaction();
  event->Free();
}

// The database's files as they are while AWrite's connection is open; a log
// is not checkpointed.
TFiles FilesAfter(const std::string& AWrite) {
  Kova::TDatabaseConnection writer;
  writer.Params.Database = gLearner.Database;
  writer.Params.Pragmas = {{"journal_mode", "WAL"}, {"wal_autocheckpoint", "0"}};
  writer.Open();
  writer.Execute(AWrite);
  TFiles files;
  for (size_t i = 0; i < std::size(kEngineFiles); ++i)
    if (Kova::PlatformFiles::FileExists(gLearner.Database + kEngineFiles[i]))
      files[i] = Kova::PlatformFiles::ReadFile(gLearner.Database + kEngineFiles[i]);
  return files;
}

// A log of every page of the database as studied; 1,000 answers more; the
// files a crash leaves right after a commit of 1,000 card states, not yet
// copied from the log into the database.
void Crash() {
  const std::string olderLog = FilesAfter("VACUUM")[1];
  FilesAfter("INSERT INTO srs_answer_events (uuid, user_uuid) SELECT 'later-' || uuid, user_uuid "
             "FROM srs_answer_events WHERE rowid % 50 = 0");
  gLearner.Crashed = FilesAfter("UPDATE srs_card_state SET stage = stage + 1 WHERE rowid % 50 = 0");
  gLearner.Closed = {gLearner.Crashed[0], "", ""};
  gLearner.BesideAnOlderLog = {gLearner.Crashed[0], olderLog, ""};
}

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-leftover-check-bench";
  std::filesystem::remove_all(folder);
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    auto* decks = Kova::New<Kova::TSmartFolder>(root.get(), nullptr, (folder / "decks").string());
    auto* users = Kova::New<Kova::TSmartFolder>(root.get(), nullptr, (folder / "users").string());
    decks->CreateFolder();
    users->CreateFolder();
    Kova::TBenchDeck::Build(root.get(), kCards, Kova::TBenchDeck::DeckPath(folder.string(), kCards));
    gLearner.EventLog = Kova::TStorageJSONL::CreateRotatingLineLog(root.get(), users->GetFile("srs.events.jsonl"),
                                                                   "AAAAAAAAAAAAAAAAAAAAAA", 2 * kCards);
    gLearner.Backups = users->GetItem("Backups");
    gLearner.Database = Kova::TDataStore::DatabasePath(users, "learner");
    {
      Kova::TDataStoreOptions readOnly;
      readOnly.ReadOnly = true;
      auto* deck = Kova::New<Kova::TDataStore>(root.get(), Kova::TBenchDeck::DeckId(kCards), Kova::dbSQLite, decks,
                                               readOnly);
      auto* learner = Kova::New<Kova::TDataStore>(root.get(), "learner", Kova::dbSQLite, users);
      auto* adapter = Kova::New<Kova::TSRSRelationalStorageAdapter>(root.get(), deck, learner, gLearner.EventLog);
      Study(root.get(), adapter, learner);
      adapter->Free();
      learner->Free();
      deck->Free();
    }
    Crash();
    RunRegisteredBenchmarks(argc, argv);
  }
  std::filesystem::remove_all(folder);
  Kova::FinalizeUnits();
  return 0;
}
