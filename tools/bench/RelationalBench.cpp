// The relational layer's hot paths on a real SQLite file: handing out the
// calling thread's connection (main thread, and a worker that already has
// one), and one insert through a kept prepared statement.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <filesystem>
#include <thread>

#include "Kova.Core.Units.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.Data.Relational.SQLite.h"

namespace {

Kova::TSQLiteRelationalProvider* gProvider = nullptr;

void GetConnection(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gProvider->GetConnection());
}

// The loop runs on a thread of its own (the library runs a single-threaded
// benchmark on the main thread); its first call, outside the loop, opens the connection.
void GetConnectionOnWorker(benchmark::State& state) {
  std::thread worker([&] {
    gProvider->GetConnection();
    GetConnection(state);
  });
  worker.join();
}

void InsertRow(benchmark::State& state) {
  Kova::TDatabaseConnection& connection = *gProvider->Connection();
  connection.Execute("BEGIN");
  int32_t i = 0;
  for (auto _ : state) {
    Kova::TDatabaseQuery insert(connection, "INSERT INTO bench (n, word) VALUES (:n, :word)");
    insert.Bind("n", ++i);
    insert.Bind("word", "palabra");
    insert.Execute();
  }
  connection.Execute("COMMIT");
}

BENCHMARK(GetConnection)->Name("GetConnection/main");
BENCHMARK(GetConnectionOnWorker)->Name("GetConnection/worker")->UseRealTime();
BENCHMARK(InsertRow)->Name("InsertRow/kept-statement");

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "kova-relational-bench.db";
  std::filesystem::remove(file);
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    gProvider = Kova::New<Kova::TSQLiteRelationalProvider>(root.get());
    gProvider->DatabaseName(file.string());
    gProvider->Connect();
    gProvider->ExecuteSQL("CREATE TABLE bench (n INTEGER, word TEXT)");
    RunRegisteredBenchmarks(argc, argv);
  }
  std::filesystem::remove(file);
  Kova::FinalizeUnits();
  return 0;
}
