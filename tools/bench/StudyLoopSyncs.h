#pragma once
// TBenchSyncs: the syncs to the disk the database engine makes in this
// process, counted by a file layer that Install makes the default one before
// any database opens, so that the data layer's own layer and the checkpoint
// thread's connection sit on top of it. Files the program writes by itself
// (the device id) are not counted.
#include <cstdint>

namespace Kova {

class TBenchSyncs {
public:
  TBenchSyncs() = delete;

  // Idempotent.
  static void Install();
  // The syncs since Install; safe from any thread.
  static uint64_t Count();
};

}  // namespace Kova
