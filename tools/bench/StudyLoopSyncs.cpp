/*
 * Counts the engine's syncs with a SQLite file layer that hands its calls on to the pass-through
 * methods. Open gives each file a method table whose sync adds one to a shared counter, which
 * Count reads.
 */
#include "StudyLoopSyncs.h"

#include <atomic>

#include "Kova.Storage.Data.PassThroughFiles.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

std::atomic<uint64_t> GSyncs{0};

sqlite3_vfs Layer;

int Sync(sqlite3_file* AFile, int AFlags) {
  GSyncs.fetch_add(1, std::memory_order_relaxed);
  return TPassThroughFiles::Methods().xSync(AFile, AFlags);
}

const sqlite3_io_methods Methods = [] {
  sqlite3_io_methods methods = TPassThroughFiles::Methods();
  methods.xSync = Sync;
  return methods;
}();

int Open(sqlite3_vfs* ALayer, const char* AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
  return TPassThroughFiles::Open(ALayer, AName, AFile, sizeof(TPassThroughFiles::TFile), AFlags, AOutFlags, Methods);
}

}  // namespace

void TBenchSyncs::Install() {
  KOVA_TRACK();
  // A function's static is initialised once, even with threads racing, so later calls do not
  // register the layer again.
  static const bool installed =
      (TPassThroughFiles::Install(Layer, "kova-bench-syncs", sizeof(TPassThroughFiles::TFile), Open), true);
  (void)installed;
}

uint64_t TBenchSyncs::Count() {
  KOVA_TRACK();
  return GSyncs.load(std::memory_order_relaxed);
}

}  // namespace Kova
