#include "Kova.Storage.Data.LogBatching.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Kova.Platform.Exception.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The engine's log layout: a 32-byte header at offset 0, then frames of a
// 24-byte header and a page. A frame header's second word is the database's
// size in pages after a commit, on the commit frame alone; 0 elsewhere.
constexpr int kLogHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
// A batch grows no larger: the system's layer writes at most 128 KiB at a
// time (it cuts longer writes short), and a commit of more pages than fit
// spends its time elsewhere.
constexpr sqlite3_int64 kBatchLimit = 64 * 1024;

// A log file of ours. The engine allocates szOsFile bytes for it: this, then
// the base layer's own file.
struct TLogFile {
  sqlite3_file Base;  // first, as the engine sees it
  sqlite3_file* Real;
  char* Batch;  // sqlite3_malloc'd
  sqlite3_int64 Capacity;
  sqlite3_int64 Size;
  sqlite3_int64 Start;
  // Where the next appended frame goes: just past the last write at or
  // beyond it, or past the header once the log starts anew.
  sqlite3_int64 LogEnd;
  bool PageExpected;     // the batch ends with a frame header
  bool CommitExpected;   // ... of the commit frame
};

constexpr size_t kRealOffset = (sizeof(TLogFile) + 7) & ~size_t(7);

TLogFile* Of(sqlite3_file* AFile) { return reinterpret_cast<TLogFile*>(AFile); }
sqlite3_vfs* BaseOf(sqlite3_vfs* AVfs) { return static_cast<sqlite3_vfs*>(AVfs->pAppData); }

// Puts what the batch holds in the file. Failed, it is dropped like a failed
// write: the engine then rolls back, and the log past its last commit is never read.
int WriteOut(TLogFile* F) {
  if (F->Size == 0) return SQLITE_OK;
  const int result = F->Real->pMethods->xWrite(F->Real, F->Batch, static_cast<int>(F->Size), F->Start);
  F->Start += F->Size;
  F->Size = 0;
  return result;
}

// Ends the batch.
int WriteBatch(TLogFile* F) {
  F->PageExpected = false;
  F->CommitExpected = false;
  return WriteOut(F);
}

bool Append(TLogFile* F, const void* AData, int AAmount) {
  const sqlite3_int64 needed = F->Size + AAmount;
  if (needed > F->Capacity) {
    sqlite3_int64 capacity = F->Capacity ? F->Capacity : 64 * 1024;
    while (capacity < needed) capacity *= 2;
    char* grown = static_cast<char*>(sqlite3_realloc64(F->Batch, static_cast<sqlite3_uint64>(capacity)));
    if (!grown) return false;
    F->Batch = grown;
    F->Capacity = capacity;
  }
  std::memcpy(F->Batch + F->Size, AData, static_cast<size_t>(AAmount));
  F->Size = needed;
  return true;
}

int Write(sqlite3_file* AFile, const void* AData, int AAmount, sqlite3_int64 AOffset) {
  TLogFile* F = Of(AFile);
  const bool appendsBatch = F->Size > 0 && AOffset == F->Start + F->Size;
  if (!appendsBatch) {
    if (const int result = WriteBatch(F); result != SQLITE_OK) return result;
    // A batch starts only with the log's header or a frame header at the log's
    // end: rewrites of earlier frames go straight to the file.
    const bool startsBatch =
        (AOffset == 0 && AAmount == kLogHeaderSize) || (AOffset == F->LogEnd && AAmount == kFrameHeaderSize);
    if (!startsBatch) {
      const int result = F->Real->pMethods->xWrite(F->Real, AData, AAmount, AOffset);
      if (result == SQLITE_OK && AOffset + AAmount > F->LogEnd) F->LogEnd = AOffset + AAmount;
      return result;
    }
    F->Start = AOffset;
  } else if (F->Size + AAmount > kBatchLimit) {
    // The batch goes on from here.
    if (const int result = WriteOut(F); result != SQLITE_OK) {
      F->PageExpected = false;
      F->CommitExpected = false;
      return result;
    }
  }
  if (!Append(F, AData, AAmount)) return SQLITE_IOERR_NOMEM;
  F->LogEnd = AOffset == 0 ? AAmount : AOffset + AAmount;
  if (F->PageExpected) {
    // The page of a frame: a commit's ends the batch.
    const bool commit = F->CommitExpected;
    F->PageExpected = false;
    F->CommitExpected = false;
    if (commit) return WriteBatch(F);
  } else if (AAmount == kFrameHeaderSize) {
    const unsigned char* header = static_cast<const unsigned char*>(AData);
    F->PageExpected = true;
    F->CommitExpected = (header[4] | header[5] | header[6] | header[7]) != 0;
  }
  return SQLITE_OK;
}

int Close(sqlite3_file* AFile) {
  TLogFile* F = Of(AFile);
  const int written = WriteBatch(F);
  sqlite3_free(F->Batch);
  F->Batch = nullptr;
  const int closed = F->Real->pMethods ? F->Real->pMethods->xClose(F->Real) : SQLITE_OK;
  return written != SQLITE_OK ? written : closed;
}

int Read(sqlite3_file* AFile, void* AData, int AAmount, sqlite3_int64 AOffset) {
  TLogFile* F = Of(AFile);
  if (const int result = WriteBatch(F); result != SQLITE_OK) return result;
  return F->Real->pMethods->xRead(F->Real, AData, AAmount, AOffset);
}

int Truncate(sqlite3_file* AFile, sqlite3_int64 ASize) {
  TLogFile* F = Of(AFile);
  if (const int result = WriteBatch(F); result != SQLITE_OK) return result;
  const int result = F->Real->pMethods->xTruncate(F->Real, ASize);
  if (result == SQLITE_OK && F->LogEnd > ASize) F->LogEnd = ASize;
  return result;
}

int Sync(sqlite3_file* AFile, int AFlags) {
  TLogFile* F = Of(AFile);
  if (const int result = WriteBatch(F); result != SQLITE_OK) return result;
  return F->Real->pMethods->xSync(F->Real, AFlags);
}

int FileSize(sqlite3_file* AFile, sqlite3_int64* ASize) {
  TLogFile* F = Of(AFile);
  if (const int result = WriteBatch(F); result != SQLITE_OK) return result;
  return F->Real->pMethods->xFileSize(F->Real, ASize);
}

int Lock(sqlite3_file* AFile, int ALevel) {
  sqlite3_file* real = Of(AFile)->Real;
  return real->pMethods->xLock(real, ALevel);
}

int Unlock(sqlite3_file* AFile, int ALevel) {
  sqlite3_file* real = Of(AFile)->Real;
  return real->pMethods->xUnlock(real, ALevel);
}

int CheckReservedLock(sqlite3_file* AFile, int* AResult) {
  sqlite3_file* real = Of(AFile)->Real;
  return real->pMethods->xCheckReservedLock(real, AResult);
}

int FileControl(sqlite3_file* AFile, int AOperation, void* AArgument) {
  TLogFile* F = Of(AFile);
  if (const int result = WriteBatch(F); result != SQLITE_OK) return result;
  return F->Real->pMethods->xFileControl(F->Real, AOperation, AArgument);
}

int SectorSize(sqlite3_file* AFile) {
  sqlite3_file* real = Of(AFile)->Real;
  return real->pMethods->xSectorSize(real);
}

int DeviceCharacteristics(sqlite3_file* AFile) {
  sqlite3_file* real = Of(AFile)->Real;
  return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1: the shared-memory and mapping calls belong to database files,
// and the engine makes none on a log.
const sqlite3_io_methods LogMethods = {.iVersion = 1,
                                       .xClose = Close,
                                       .xRead = Read,
                                       .xWrite = Write,
                                       .xTruncate = Truncate,
                                       .xSync = Sync,
                                       .xFileSize = FileSize,
                                       .xLock = Lock,
                                       .xUnlock = Unlock,
                                       .xCheckReservedLock = CheckReservedLock,
                                       .xFileControl = FileControl,
                                       .xSectorSize = SectorSize,
                                       .xDeviceCharacteristics = DeviceCharacteristics,
                                       .xShmMap = nullptr,
                                       .xShmLock = nullptr,
                                       .xShmBarrier = nullptr,
                                       .xShmUnmap = nullptr,
                                       .xFetch = nullptr,
                                       .xUnfetch = nullptr};

int Open(sqlite3_vfs* AVfs, sqlite3_filename AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
  sqlite3_vfs* base = BaseOf(AVfs);
  // Every other file is the base layer's own, in the space the engine gave us.
  if (!(AFlags & SQLITE_OPEN_WAL)) return base->xOpen(base, AName, AFile, AFlags, AOutFlags);
  TLogFile* F = Of(AFile);
  std::memset(F, 0, sizeof(TLogFile));
  F->Real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(AFile) + kRealOffset);
  const int result = base->xOpen(base, AName, F->Real, AFlags, AOutFlags);
  if (result != SQLITE_OK) {
    // The engine calls no method of a file whose open failed, but closes one
    // that has methods: the base layer's own clean-up then runs.
    if (F->Real->pMethods) F->Real->pMethods->xClose(F->Real);
    F->Base.pMethods = nullptr;
    return result;
  }
  // Frames appended to a log made before go on where it ends.
  sqlite3_int64 size = 0;
  if (F->Real->pMethods->xFileSize(F->Real, &size) == SQLITE_OK) F->LogEnd = size;
  F->Base.pMethods = &LogMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs* AVfs, const char* AName, int ASync) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xDelete(base, AName, ASync);
}

int Access(sqlite3_vfs* AVfs, const char* AName, int AFlags, int* AResult) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xAccess(base, AName, AFlags, AResult);
}

int FullPathname(sqlite3_vfs* AVfs, const char* AName, int ASize, char* AOut) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xFullPathname(base, AName, ASize, AOut);
}

void* DlOpen(sqlite3_vfs* AVfs, const char* AName) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xDlOpen ? base->xDlOpen(base, AName) : nullptr;
}

void DlError(sqlite3_vfs* AVfs, int ASize, char* AOut) {
  sqlite3_vfs* base = BaseOf(AVfs);
  if (base->xDlError) base->xDlError(base, ASize, AOut);
}

void (*DlSym(sqlite3_vfs* AVfs, void* AHandle, const char* ASymbol))(void) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xDlSym ? base->xDlSym(base, AHandle, ASymbol) : nullptr;
}

void DlClose(sqlite3_vfs* AVfs, void* AHandle) {
  sqlite3_vfs* base = BaseOf(AVfs);
  if (base->xDlClose) base->xDlClose(base, AHandle);
}

int Randomness(sqlite3_vfs* AVfs, int ASize, char* AOut) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xRandomness(base, ASize, AOut);
}

int Sleep(sqlite3_vfs* AVfs, int AMicroseconds) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xSleep(base, AMicroseconds);
}

int CurrentTime(sqlite3_vfs* AVfs, double* ATime) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xCurrentTime(base, ATime);
}

int GetLastError(sqlite3_vfs* AVfs, int ASize, char* AOut) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xGetLastError ? base->xGetLastError(base, ASize, AOut) : 0;
}

int CurrentTimeInt64(sqlite3_vfs* AVfs, sqlite3_int64* ATime) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xCurrentTimeInt64(base, ATime);
}

int SetSystemCall(sqlite3_vfs* AVfs, const char* AName, sqlite3_syscall_ptr ACall) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xSetSystemCall(base, AName, ACall);
}

sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* AVfs, const char* AName) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xGetSystemCall(base, AName);
}

const char* NextSystemCall(sqlite3_vfs* AVfs, const char* AName) {
  sqlite3_vfs* base = BaseOf(AVfs);
  return base->xNextSystemCall(base, AName);
}

struct TLayer {
  std::string Name;
  sqlite3_vfs Vfs;
};

std::mutex gLayersLock;
// Registered layers stay for the process: connections may outlive anything else.
std::map<sqlite3_vfs*, TLayer*>& gLayers = *new std::map<sqlite3_vfs*, TLayer*>;  // guarded by gLayersLock

}  // namespace

sqlite3_vfs* TLogBatching::Over(sqlite3_vfs* ABase) {
  KOVA_TRACK();
  if (!ABase) throw Exception("TLogBatching.Over: no base file layer");
  std::lock_guard<std::mutex> lock(gLayersLock);
  if (const auto found = gLayers.find(ABase); found != gLayers.end()) return &found->second->Vfs;
  auto layer = std::make_unique<TLayer>();
  layer->Name = std::string("kova-batched-log-") + ABase->zName;
  sqlite3_vfs& vfs = layer->Vfs;
  std::memset(&vfs, 0, sizeof vfs);
  vfs.iVersion = ABase->iVersion < 3 ? ABase->iVersion : 3;
  vfs.szOsFile = static_cast<int>(kRealOffset) + ABase->szOsFile;
  vfs.mxPathname = ABase->mxPathname;
  vfs.zName = layer->Name.c_str();
  vfs.pAppData = ABase;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  if (vfs.iVersion >= 3) {
    vfs.xSetSystemCall = SetSystemCall;
    vfs.xGetSystemCall = GetSystemCall;
    vfs.xNextSystemCall = NextSystemCall;
  }
  if (const int result = sqlite3_vfs_register(&vfs, 0); result != SQLITE_OK)
    throw Exception("TLogBatching.Over: cannot register the file layer: " + std::string(sqlite3_errstr(result)));
  TLayer* kept = layer.release();
  gLayers.emplace(ABase, kept);
  return &kept->Vfs;
}

const char* TLogBatching::VfsName() {
  KOVA_TRACK();
  static const char* const name = Over(sqlite3_vfs_find(nullptr))->zName;
  return name;
}

}  // namespace Kova
