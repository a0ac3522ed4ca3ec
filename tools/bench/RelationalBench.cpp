// The relational layer's hot paths on a real SQLite file: handing out the
// calling thread's connection (main thread, and a worker that already has
// one), one insert through a kept prepared statement, the fingerprint of a
// table definition (taken for every declared table at each start) and the
// building of one query statement.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <filesystem>
#include <thread>

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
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

// A table of the size the learner database declares: ten columns, three indexes.
void Fingerprint(benchmark::State& state) {
  Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
  auto* table = Kova::New<Kova::TTableDefinition>(root.get(), "srs_card_state");
  for (int i = 0; i < 10; ++i) table->Field("column_" + std::to_string(i), Kova::ftText).NotNull().Default("");
  table->Index("idx_a", {"column_0", "column_1"}).Index("idx_b", {"column_2"}).Index("idx_c", {"column_3"}, true);
  const Kova::TTableDef* def = table->GetTableDef();
  for (auto _ : state) benchmark::DoNotOptimize(def->ComputeDefinitionHash());
}

void BuildQuery(benchmark::State& state) {
  auto* query = Kova::New<Kova::TRelationalQuery>(gProvider, gProvider->Connection(), gProvider, "bench");
  query->Where("word", Kova::rwoEquals, "casa")
      .Where("n", Kova::rwoLessOrEqual, 5.5)
      .WhereAny({Kova::TRelationalWhereCondition::Create("n", Kova::rwoEquals, 0),
                 Kova::TRelationalWhereCondition::Create("n", Kova::rwoIn, Kova::TRelationalValueList{1, 2, 3})})
      .OrderBy("n", Kova::rodAscending)
      .Limit(50);
  std::vector<Kova::TRelationalQueryParam> params;
  for (auto _ : state) benchmark::DoNotOptimize(query->BuildSQL(Kova::rqmNormal, params));
}

BENCHMARK(GetConnection)->Name("GetConnection/main");
BENCHMARK(GetConnectionOnWorker)->Name("GetConnection/worker")->UseRealTime();
BENCHMARK(InsertRow)->Name("InsertRow/kept-statement");
BENCHMARK(Fingerprint)->Name("Fingerprint/10-columns-3-indexes");
BENCHMARK(BuildQuery)->Name("BuildQuery/card-state-example");

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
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
