#pragma once
// The library's run of every registered benchmark, for mains that set the
// framework up around it.
#include <benchmark/benchmark.h>

inline void RunRegisteredBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
