// The event journal's append: 10,000 answer-sized lines into a log that
// rotates every 100 lines, as the program runs it. Every line is opened,
// written, flushed to disk and closed; every 100th also moves a segment,
// syncs the folder and gzips the segment. The figure is the time per line.
// And a start's replay from the level's spot on a log of 5,000 segments
// (500,000 lines), every segment known from the last start: the folder
// listed, each known segment looked for and its key checked, the current
// file read. The figure is the time per start.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <filesystem>
#include <fstream>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.File.h"
#include "Kova.Net.Compression.h"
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

void ReplayFromSpot(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-jsonl-replay-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string device = "DEVICEdevice0123456789";
  std::string segment;
  for (int32_t i = 0; i < 100; ++i) segment += kLine + "\r\n";
  const Kova::TBytes packed =
      Kova::TCompressionUtils::Compress(Kova::TBytes(segment.begin(), segment.end()), Kova::caGZip, Kova::clFastest);
  for (int32_t i = 0; i < 5000; ++i) {
    std::ofstream out(folder / (Kova::NewCompactUuidv7() + "." + device + ".srs.events.jsonl.gz"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  }
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    Kova::TKovaFile* file = Kova::New<Kova::TKovaFile>(root.get(), nullptr, (folder / "srs.events.jsonl").string());
    Kova::IStorageLineLog* log = Kova::TStorageJSONL::CreateRotatingLineLog(root.get(), file, device, 100);
    const Kova::TStorageLineSpot spot = log->AppendLine(kLine);
    const Kova::TTextLineHandler ignore = [](const std::string&, int32_t) {};
    // The start before read every segment.
    Kova::TStorageSegmentKeys known;
    if (!log->ProcessLinesFrom(spot, ignore, known) || known.size() != 5000) state.SkipWithError("no replay");
    for (auto _ : state) {
      Kova::TStorageSegmentKeys readable = known;
      benchmark::DoNotOptimize(log->ProcessLinesFrom(spot, ignore, readable));
    }
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(ReplayFromSpot)->Name("ReplayFromSpot/5000-segments-known")->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  RunRegisteredBenchmarks(argc, argv);
  Kova::FinalizeUnits();
  return 0;
}
