// Cost of one tracked enter+leave pair on the main thread (which also keeps
// the process-wide depth) and on a worker: with no callbacks installed, and
// with the timing profiler in the callback slots.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <thread>

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "zorit.timing.h"
#include "zorit.tracking.h"

namespace {

void TrackedPair(benchmark::State& state) {
  for (auto _ : state) {
    KOVA_TRACK("TBench.Method");
    benchmark::ClobberMemory();
  }
}

// The library runs a benchmark of one thread on the calling thread, which is
// the main thread here; a worker's pairs need a thread of their own.
void TrackedPairOnWorker(benchmark::State& state) {
  std::thread([&state] { TrackedPair(state); }).join();
}

void WithoutCallbacks(const benchmark::State&) { Zorit::FinalizeTimingUnit(); }
void WithProfiler(const benchmark::State&) { Zorit::InitializeTimingUnit(); }

BENCHMARK(TrackedPair)->Name("TrackEnterLeave/main")->Setup(WithoutCallbacks);
BENCHMARK(TrackedPairOnWorker)->Name("TrackEnterLeave/worker")->Setup(WithoutCallbacks)->UseRealTime();
BENCHMARK(TrackedPair)->Name("TrackEnterLeaveProfiled/main")->Setup(WithProfiler);
BENCHMARK(TrackedPairOnWorker)->Name("TrackEnterLeaveProfiled/worker")->Setup(WithProfiler)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  RunRegisteredBenchmarks(argc, argv);
  return 0;
}
