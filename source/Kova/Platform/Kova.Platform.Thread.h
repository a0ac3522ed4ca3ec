#pragma once
// Thread identity: which thread is the main thread (recorded once at unit
// start-up), the calling thread's id as the system numbers it (never 0), and
// the processor count.
#include <cstdint>

namespace Kova {

// Records the calling thread as the main thread; later calls change nothing.
void RecordMainThread();
bool IsMainThread();
uint64_t CurrentThreadId();
uint64_t MainThreadId();
int ProcessorCount();

}  // namespace Kova
