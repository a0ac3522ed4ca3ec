#include "StudyLoopSyncs.h"

#include <sqlite3.h>

#include <atomic>

#include "zorit.tracking.h"

namespace Kova {

namespace {

std::atomic<uint64_t> GSyncs{0};

sqlite3_vfs* Base() {
  static sqlite3_vfs* const base = sqlite3_vfs_find(nullptr);
  return base;
}

// The base layer's file follows ours in the same allocation.
struct TCountedFile {
  sqlite3_file Head;
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* Real(sqlite3_file* AFile) { return reinterpret_cast<TCountedFile*>(AFile)->Real(); }

int Close(sqlite3_file* F) { return Real(F)->pMethods->xClose(Real(F)); }
int Read(sqlite3_file* F, void* B, int N, sqlite3_int64 O) { return Real(F)->pMethods->xRead(Real(F), B, N, O); }
int Write(sqlite3_file* F, const void* B, int N, sqlite3_int64 O) {
  return Real(F)->pMethods->xWrite(Real(F), B, N, O);
}
int Truncate(sqlite3_file* F, sqlite3_int64 S) { return Real(F)->pMethods->xTruncate(Real(F), S); }
int Sync(sqlite3_file* F, int AFlags) {
  GSyncs.fetch_add(1, std::memory_order_relaxed);
  return Real(F)->pMethods->xSync(Real(F), AFlags);
}
int FileSize(sqlite3_file* F, sqlite3_int64* S) { return Real(F)->pMethods->xFileSize(Real(F), S); }
int Lock(sqlite3_file* F, int L) { return Real(F)->pMethods->xLock(Real(F), L); }
int Unlock(sqlite3_file* F, int L) { return Real(F)->pMethods->xUnlock(Real(F), L); }
int CheckReservedLock(sqlite3_file* F, int* R) { return Real(F)->pMethods->xCheckReservedLock(Real(F), R); }
int FileControl(sqlite3_file* F, int O, void* A) { return Real(F)->pMethods->xFileControl(Real(F), O, A); }
int SectorSize(sqlite3_file* F) { return Real(F)->pMethods->xSectorSize(Real(F)); }
int DeviceCharacteristics(sqlite3_file* F) { return Real(F)->pMethods->xDeviceCharacteristics(Real(F)); }
int ShmMap(sqlite3_file* F, int P, int S, int E, void volatile** A) {
  return Real(F)->pMethods->xShmMap(Real(F), P, S, E, A);
}
int ShmLock(sqlite3_file* F, int O, int N, int L) { return Real(F)->pMethods->xShmLock(Real(F), O, N, L); }
void ShmBarrier(sqlite3_file* F) { Real(F)->pMethods->xShmBarrier(Real(F)); }
int ShmUnmap(sqlite3_file* F, int D) { return Real(F)->pMethods->xShmUnmap(Real(F), D); }
// No memory-mapped reads, as the engine is built here.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** AAddress) {
  *AAddress = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods Methods = {3,        Close,     Read,       Write,      Truncate,    Sync,
                                    FileSize, Lock,      Unlock,     CheckReservedLock,       FileControl,
                                    SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                    ShmUnmap, Fetch,     Unfetch};

int Open(sqlite3_vfs*, const char* AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
  auto* file = reinterpret_cast<TCountedFile*>(AFile);
  file->Head.pMethods = nullptr;
  const int result = Base()->xOpen(Base(), AName, file->Real(), AFlags, AOutFlags);
  if (file->Real()->pMethods) file->Head.pMethods = &Methods;
  return result;
}

}  // namespace

void TBenchSyncs::Install() {
  KOVA_TRACK();
  static const bool installed = [] {
    static sqlite3_vfs vfs = *Base();
    vfs.pNext = nullptr;
    vfs.zName = "kova-bench-syncs";
    vfs.szOsFile = static_cast<int>(sizeof(TCountedFile)) + Base()->szOsFile;
    vfs.xOpen = Open;
    return sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
  }();
  (void)installed;
}

uint64_t TBenchSyncs::Count() {
  KOVA_TRACK();
  return GSyncs.load(std::memory_order_relaxed);
}

}  // namespace Kova
