// The event journal's append: 10,000 answer-sized lines into a log that
// rotates every 100 lines, as the program runs it. Every line is opened,
// written, flushed to disk and closed; every 100th also moves and gzips a
// segment. The figure is the time per line.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <filesystem>

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.JSONL.h"

namespace {

const std::string kLine =
    R"({"event_id":"AZgq3yT1cXK8bmSxV0nEhw","user_id":"u1","deck_id":"d1","card_id":"c1042",)"
    R"("correct":true,"response_time_ms":1834,"stage_before":3,"timestamp_utc":46367.51234})";

void AppendLine(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-jsonl-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    Kova::TKovaFile* file = Kova::New<Kova::TKovaFile>(root.get(), nullptr, (folder / "srs.events.jsonl").string());
    Kova::IStorageLineLog* log =
        Kova::TStorageJSONL::CreateRotatingLineLog(root.get(), file, "DEVICEdevice0123456789", 100);
    for (auto _ : state) log->AppendLine(kLine);
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(AppendLine)->Name("AppendLine/rotating-every-100")->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  RunRegisteredBenchmarks(argc, argv);
  Kova::FinalizeUnits();
  return 0;
}
