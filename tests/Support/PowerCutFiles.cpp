#include "PowerCutFiles.h"

#include "Kova.Platform.Files.h"
#include "Kova.Storage.Data.PassThroughFiles.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace Kova::Testing {

namespace {

// What one unsynced write or truncation replaced: the file's size before it
// and its bytes from AOffset on, as far as they existed.
struct TChange {
  std::string Path;
  sqlite3_int64 Offset;
  std::string Old;
  sqlite3_int64 OldSize;
};

struct TState {
  std::mutex Lock;
  std::string Folder;  // empty: not watching
  bool Off = false;
  size_t Opened = 0;
  size_t Writes = 0;
  size_t Syncs = 0;
  // Writes and truncations still done before the power goes off by itself.
  size_t WritesLeft = 0;
  std::vector<TChange> Changes;
};

TState& State() {
  static TState state;
  return state;
}

sqlite3_vfs Layer;

sqlite3_vfs* Base() { return TPassThroughFiles::Base(&Layer); }

// A file of ours: what the layer passes on, and for a watched file its path.
struct TCutFile {
  TPassThroughFiles::TFile File;
  std::string* Path;  // nil when the file is not watched
};

TCutFile* Cut(sqlite3_file* AFile) { return reinterpret_cast<TCutFile*>(AFile); }

bool IsOff() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Off;
}

// A change of a watched file goes nowhere once the power is off, and turns it
// off when it is the first beyond the writes left.
bool DropChange() {
  std::lock_guard<std::mutex> lock(State().Lock);
  if (!State().Off && State().WritesLeft-- == 0) State().Off = true;
  if (!State().Off) ++State().Writes;
  return State().Off;
}

// The bytes of [AOffset, AOffset + ALength) that exist in the file, and its size.
TChange Before(TCutFile* AFile, sqlite3_int64 AOffset, sqlite3_int64 ALength) {
  sqlite3_file* real = AFile->File.Real;
  TChange change{*AFile->Path, AOffset, {}, 0};
  real->pMethods->xFileSize(real, &change.OldSize);
  const sqlite3_int64 end = std::min(change.OldSize, AOffset + ALength);
  if (end > AOffset) {
    change.Old.resize(static_cast<size_t>(end - AOffset));
    real->pMethods->xRead(real, change.Old.data(), static_cast<int>(change.Old.size()), AOffset);
  }
  return change;
}

void Remember(TChange AChange) {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Changes.push_back(std::move(AChange));
}

int Close(sqlite3_file* AFile) {
  TCutFile* file = Cut(AFile);
  const int result = file->File.Real->pMethods->xClose(file->File.Real);
  delete file->Path;
  return result;
}

int Write(sqlite3_file* AFile, const void* ABuffer, int AAmount, sqlite3_int64 AOffset) {
  TCutFile* file = Cut(AFile);
  if (file->Path) {
    if (DropChange()) return SQLITE_OK;
    Remember(Before(file, AOffset, AAmount));
  }
  return file->File.Real->pMethods->xWrite(file->File.Real, ABuffer, AAmount, AOffset);
}

int Truncate(sqlite3_file* AFile, sqlite3_int64 ASize) {
  TCutFile* file = Cut(AFile);
  if (file->Path) {
    if (DropChange()) return SQLITE_OK;
    TChange change = Before(file, ASize, 0);
    change.Old = Before(file, ASize, change.OldSize - ASize).Old;
    Remember(std::move(change));
  }
  return file->File.Real->pMethods->xTruncate(file->File.Real, ASize);
}

int Sync(sqlite3_file* AFile, int AFlags) {
  TCutFile* file = Cut(AFile);
  if (file->Path) {
    if (IsOff()) return SQLITE_OK;
    const int result = file->File.Real->pMethods->xSync(file->File.Real, AFlags);
    if (result != SQLITE_OK) return result;
    // Everything written to this file so far is on the disk now.
    std::lock_guard<std::mutex> lock(State().Lock);
    ++State().Syncs;
    std::erase_if(State().Changes, [&](const TChange& AChange) { return AChange.Path == *file->Path; });
    return result;
  }
  return file->File.Real->pMethods->xSync(file->File.Real, AFlags);
}

// The rest passes on. The shared-memory index among it: it is rebuilt from
// the log when a database is first opened again.
const sqlite3_io_methods Methods = [] {
  sqlite3_io_methods methods = TPassThroughFiles::Methods();
  methods.xClose = Close;
  methods.xWrite = Write;
  methods.xTruncate = Truncate;
  methods.xSync = Sync;
  return methods;
}();

bool Watched(const char* AName) {
  std::lock_guard<std::mutex> lock(State().Lock);
  const std::string& folder = State().Folder;
  return AName && !folder.empty() && std::strncmp(AName, folder.c_str(), folder.size()) == 0;
}

int Open(sqlite3_vfs* ALayer, const char* AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
  TCutFile* file = Cut(AFile);
  file->Path = nullptr;
  const int result = TPassThroughFiles::Open(ALayer, AName, AFile, sizeof(TCutFile), AFlags, AOutFlags, Methods);
  if (file->File.Head.pMethods && Watched(AName)) {
    file->Path = new std::string(AName);
    std::lock_guard<std::mutex> lock(State().Lock);
    ++State().Opened;
  }
  return result;
}

int Delete(sqlite3_vfs*, const char* AName, int ASyncDir) {
  if (Watched(AName) && IsOff()) return SQLITE_OK;
  return Base()->xDelete(Base(), AName, ASyncDir);
}

// Puts AChange's old bytes and size back, through the base layer.
void Undo(const TChange& AChange) {
  std::vector<char> memory(static_cast<size_t>(Base()->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(memory.data());
  int flags = 0;
  if (Base()->xOpen(Base(), AChange.Path.c_str(), file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags) !=
      SQLITE_OK) {
    if (file->pMethods) file->pMethods->xClose(file);
    return;
  }
  if (!AChange.Old.empty())
    file->pMethods->xWrite(file, AChange.Old.data(), static_cast<int>(AChange.Old.size()), AChange.Offset);
  file->pMethods->xTruncate(file, AChange.OldSize);
  file->pMethods->xClose(file);
}

}  // namespace

void TPowerCutFiles::Install() {
  static const bool installed = [] {
    TPassThroughFiles::Install(Layer, "kova-power-cut", sizeof(TCutFile), Open);
    Layer.xDelete = Delete;
    return true;
  }();
  (void)installed;
}

void TPowerCutFiles::Watch(const std::string& AFolder, size_t ACutAfterWrites) {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Folder = AFolder + PlatformFiles::PathDelim;
  State().Off = false;
  State().WritesLeft = ACutAfterWrites;
  State().Opened = 0;
  State().Writes = 0;
  State().Syncs = 0;
  State().Changes.clear();
}

size_t TPowerCutFiles::Opened() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Opened;
}

size_t TPowerCutFiles::Writes() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Writes;
}

size_t TPowerCutFiles::Syncs() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Syncs;
}

void TPowerCutFiles::CutAfter(size_t AMore) {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().WritesLeft = AMore;
}

size_t TPowerCutFiles::Pending() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Changes.size();
}

void TPowerCutFiles::Cut() {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Off = true;
}

bool TPowerCutFiles::IsCut() { return IsOff(); }

void TPowerCutFiles::Restore(size_t AKept) {
  std::vector<TChange> changes;
  {
    std::lock_guard<std::mutex> lock(State().Lock);
    changes.swap(State().Changes);
    State().Folder.clear();
    State().Off = false;
  }
  for (size_t i = changes.size(); i > AKept; --i) Undo(changes[i - 1]);
}

// Before any test opens a connection, so that every layer above sits on this one.
[[maybe_unused]] const bool Installed = (TPowerCutFiles::Install(), true);

}  // namespace Kova::Testing
