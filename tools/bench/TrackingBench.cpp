// Cost of one tracked enter+leave pair with no callbacks installed, on the
// main thread (which also keeps the process-wide depth) and on a worker.
#include <benchmark/benchmark.h>

#include "Kova.Core.Units.h"
#include "zorit.tracking.h"

namespace {

void TrackedPair(benchmark::State& state) {
  for (auto _ : state) {
    KOVA_TRACK("TBench.Method");
    benchmark::ClobberMemory();
  }
}

BENCHMARK(TrackedPair)->Name("TrackEnterLeave/main");
BENCHMARK(TrackedPair)->Name("TrackEnterLeave/worker")->Threads(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
