#include "Kova.Core.Units.h"

#include <atomic>
#include <vector>

#include "Kova.Core.AssertionHandler.h"
#include "Kova.Core.Exceptions.h"
#include "Kova.Core.ObjectUnit.h"
#include "Kova.Platform.Thread.h"
#include "Kova.Platform.Tracking.h"
#include "zorit.leakwatch.h"
#include "zorit.memory.h"
#include "zorit.timing.h"
#include "zorit.tracking.h"
#include "zorit.watcher.h"

namespace Kova {

namespace {
std::atomic<bool> gInitialized{false};
// Main thread only, between the two calls.
std::vector<TUnit> gUnitsAboveCore;
}  // namespace

void InitializeUnits(std::initializer_list<TUnit> AUnitsAboveCore) {
  if (gInitialized.exchange(true)) return;
  RecordMainThread();
  // The diagnostics kit first, so that it sees every later object and call.
  // The platform, below the kit, cannot name its hooks, and the kit cannot
  // name TCoreObject, above it: both are joined here.
  PlatformTrackEnter = &Zorit::TrackEnter;
  PlatformTrackLeave = &Zorit::TrackLeave;
  Zorit::InitializeTimingUnit();
  Zorit::StartMemoryTracking();
  TCoreObject::ObjectCreatedCallback = &Zorit::OnObjectCreated;
  TCoreObject::ObjectDestroyedCallback = &Zorit::OnObjectDestroyed;
  gUnitsAboveCore.assign(AUnitsAboveCore);
  for (const TUnit& unit : gUnitsAboveCore) unit.Initialize();
  InstallAssertionHandler();
}

void FinalizeUnits() {
  if (!gInitialized.exchange(false)) return;
  UninstallAssertionHandler();
  FinalizeExceptionsUnit();
  for (auto unit = gUnitsAboveCore.rbegin(); unit != gUnitsAboveCore.rend(); ++unit) unit->Finalize();
  gUnitsAboveCore.clear();
  Zorit::ShutdownLeakWatch();
  Zorit::ShutdownWatcher();
  TCoreObject::ObjectCreatedCallback = nullptr;
  TCoreObject::ObjectDestroyedCallback = nullptr;
  Zorit::StopMemoryTracking();
  Zorit::FinalizeTimingUnit();
}

}  // namespace Kova
