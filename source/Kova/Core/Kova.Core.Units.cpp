#include "Kova.Core.Units.h"

#include <atomic>

#include "Kova.Platform.Thread.h"

namespace Kova {

namespace {
std::atomic<bool> gInitialized{false};
}

void InitializeUnits() {
  if (gInitialized.exchange(true)) return;
  RecordMainThread();
}

void FinalizeUnits() {
  if (!gInitialized.exchange(false)) return;
}

}  // namespace Kova
