/*
 * Passes SQLite's file operations through to the default file layer, so that a layer built on top
 * need only replace the ones it changes. Install copies the default layer's table, puts the
 * caller's open in it and registers it as the new default; that open can then call Open here,
 * which opens the base's file in the same block of memory, behind the layer's own bytes. Both must
 * be given the same AFileSize, since the place of the base's file is worked out from it each time.
 */
#include "Kova.Storage.Data.PassThroughFiles.h"

#include "zorit.tracking.h"

namespace Kova {

namespace {

using TFile = TPassThroughFiles::TFile;

// The cast holds only while Head is the first member of TFile, as the engine knows the file by
// that address.
sqlite3_file* Real(sqlite3_file* AFile) { return reinterpret_cast<TFile*>(AFile)->Real; }

// Where the base layer's file starts: past the layer's own bytes, aligned for it.
size_t RealOffset(size_t AFileSize) { return (AFileSize + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

int Close(sqlite3_file* F) { return Real(F)->pMethods->xClose(Real(F)); }
int Read(sqlite3_file* F, void* B, int N, sqlite3_int64 O) { return Real(F)->pMethods->xRead(Real(F), B, N, O); }
int Write(sqlite3_file* F, const void* B, int N, sqlite3_int64 O) {
  return Real(F)->pMethods->xWrite(Real(F), B, N, O);
}
int Truncate(sqlite3_file* F, sqlite3_int64 S) { return Real(F)->pMethods->xTruncate(Real(F), S); }
int Sync(sqlite3_file* F, int AFlags) { return Real(F)->pMethods->xSync(Real(F), AFlags); }
int FileSize(sqlite3_file* F, sqlite3_int64* S) { return Real(F)->pMethods->xFileSize(Real(F), S); }
int Lock(sqlite3_file* F, int L) { return Real(F)->pMethods->xLock(Real(F), L); }
int Unlock(sqlite3_file* F, int L) { return Real(F)->pMethods->xUnlock(Real(F), L); }
int CheckReservedLock(sqlite3_file* F, int* R) { return Real(F)->pMethods->xCheckReservedLock(Real(F), R); }
int FileControl(sqlite3_file* F, int O, void* A) { return Real(F)->pMethods->xFileControl(Real(F), O, A); }
int SectorSize(sqlite3_file* F) { return Real(F)->pMethods->xSectorSize(Real(F)); }
int DeviceCharacteristics(sqlite3_file* F) { return Real(F)->pMethods->xDeviceCharacteristics(Real(F)); }
// The shared-memory index passes on untouched.
int ShmMap(sqlite3_file* F, int P, int S, int E, void volatile** A) {
  return Real(F)->pMethods->xShmMap(Real(F), P, S, E, A);
}
int ShmLock(sqlite3_file* F, int O, int N, int L) { return Real(F)->pMethods->xShmLock(Real(F), O, N, L); }
void ShmBarrier(sqlite3_file* F) { Real(F)->pMethods->xShmBarrier(Real(F)); }
int ShmUnmap(sqlite3_file* F, int D) { return Real(F)->pMethods->xShmUnmap(Real(F), D); }
// No memory-mapped reads: every read then goes through Read.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** AAddress) {
  *AAddress = nullptr;
  // Success with a null address sends the engine to xRead; an error code would fail the read
  // instead.
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Filled by position, so the order must stay that of sqlite3_io_methods. Version 3 tells the
// engine that the shared-memory and fetch entries are there.
const sqlite3_io_methods PassThrough = {3,        Close,     Read,       Write,      Truncate,    Sync,
                                        FileSize, Lock,      Unlock,     CheckReservedLock,       FileControl,
                                        SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                        ShmUnmap, Fetch,     Unfetch};

}  // namespace

const sqlite3_io_methods& TPassThroughFiles::Methods() {
  KOVA_TRACK();
  return PassThrough;
}

void TPassThroughFiles::Install(sqlite3_vfs& ALayer, const char* AName, size_t AFileSize,
                                int (*AOpen)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*)) {
  KOVA_TRACK();
  // Looked up before registering: afterwards the default is ALayer itself.
  sqlite3_vfs* const base = sqlite3_vfs_find(nullptr);
  ALayer = *base;
  ALayer.pNext = nullptr;
  // Only the pointer is kept, so the name must live as long as the layer.
  ALayer.zName = AName;
  // The engine allocates this much per file. With 16-byte alignment, an AFileSize of 40 and a base
  // of 120 give 48 + 120 = 168.
  ALayer.szOsFile = static_cast<int>(RealOffset(AFileSize)) + base->szOsFile;
  // Only the base's own open reads its pAppData, and that gets the base.
  ALayer.pAppData = base;
  ALayer.xOpen = AOpen;
  sqlite3_vfs_register(&ALayer, 1);
}

sqlite3_vfs* TPassThroughFiles::Base(sqlite3_vfs* ALayer) {
  KOVA_TRACK();
  return static_cast<sqlite3_vfs*>(ALayer->pAppData);
}

int TPassThroughFiles::Open(sqlite3_vfs* ALayer, const char* AName, sqlite3_file* AFile, size_t AFileSize,
                            int AFlags, int* AOutFlags, const sqlite3_io_methods& AMethods) {
  KOVA_TRACK();
  auto* file = reinterpret_cast<TFile*>(AFile);
  file->Head.pMethods = nullptr;
  file->Real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(AFile) + RealOffset(AFileSize));
  sqlite3_vfs* const base = Base(ALayer);
  const int result = base->xOpen(base, AName, file->Real, AFlags, AOutFlags);
  // Methods decide, not the result: the engine closes a file that has them even when its open
  // failed, and the base's file then needs that close.
  if (file->Real->pMethods) file->Head.pMethods = &AMethods;
  return result;
}

}  // namespace Kova
