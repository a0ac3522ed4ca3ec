#include "PowerCutFiles.h"

#include "Kova.Platform.Files.h"
#include "Kova.Storage.Data.PassThroughFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace Kova::Testing {

namespace {

// What one unsynced write or truncation replaced: the file's size before it
// and its bytes from AOffset on, as far as they existed; a write's length.
struct TChange {
  std::string Path;
  sqlite3_int64 Offset;
  std::string Old;
  sqlite3_int64 OldSize;
  sqlite3_int64 Length;
};

// The unit a file system writes back a file in.
constexpr sqlite3_int64 kPage = 4096;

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
  TChange change{*AFile->Path, AOffset, {}, 0, ALength};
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

// A file opened through the base layer, past the power cut; closed when it goes.
class TBaseFile {
public:
  explicit TBaseFile(const std::string& APath) {
    int flags = 0;
    FOpen = Base()->xOpen(Base(), APath.c_str(), File(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags) ==
            SQLITE_OK;
  }
  ~TBaseFile() {
    if (File()->pMethods) File()->pMethods->xClose(File());
  }
  TBaseFile(const TBaseFile&) = delete;
  TBaseFile& operator=(const TBaseFile&) = delete;

  bool IsOpen() const { return FOpen; }
  std::string Read() {
    sqlite3_int64 size = 0;
    File()->pMethods->xFileSize(File(), &size);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0) File()->pMethods->xRead(File(), bytes.data(), static_cast<int>(size), 0);
    return bytes;
  }
  void Write(const std::string& ABytes, sqlite3_int64 AOffset = 0) {
    if (!ABytes.empty()) File()->pMethods->xWrite(File(), ABytes.data(), static_cast<int>(ABytes.size()), AOffset);
  }
  void Truncate(sqlite3_int64 ASize) { File()->pMethods->xTruncate(File(), ASize); }

private:
  sqlite3_file* File() { return reinterpret_cast<sqlite3_file*>(FMemory.data()); }
  std::vector<char> FMemory = std::vector<char>(static_cast<size_t>(Base()->szOsFile));
  bool FOpen = false;
};

// Puts AChange's old bytes and size back, through the base layer.
void Undo(const TChange& AChange) {
  TBaseFile file(AChange.Path);
  if (!file.IsOpen()) return;
  file.Write(AChange.Old, AChange.Offset);
  file.Truncate(AChange.OldSize);
}

// The pages of [AOffset, AOffset + ALength).
void AddPages(std::set<sqlite3_int64>& APages, sqlite3_int64 AOffset, sqlite3_int64 ALength) {
  for (sqlite3_int64 page = AOffset / kPage; page * kPage < AOffset + ALength; ++page) APages.insert(page);
}

// Each of APages in ABytes, at random, as the disk held it before: ABefore's
// bytes there, zeros past its end.
void LosePages(std::string& ABytes, const std::string& ABefore, const std::set<sqlite3_int64>& APages,
               std::mt19937& ARandom) {
  for (const sqlite3_int64 page : APages) {
    if (ARandom() % 2 == 0) continue;  // this one reached the disk
    const size_t end = std::min(ABytes.size(), static_cast<size_t>((page + 1) * kPage));
    for (size_t i = static_cast<size_t>(page * kPage); i < end; ++i) ABytes[i] = i < ABefore.size() ? ABefore[i] : '\0';
  }
}

// The changes remembered so far; calls pass on again and no folder is watched.
std::vector<TChange> TakeChanges() {
  std::vector<TChange> changes;
  std::lock_guard<std::mutex> lock(State().Lock);
  changes.swap(State().Changes);
  State().Folder.clear();
  State().Off = false;
  return changes;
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
  const std::vector<TChange> changes = TakeChanges();
  for (size_t i = changes.size(); i > AKept; --i) Undo(changes[i - 1]);
}

void TPowerCutFiles::RestoreScattered(uint32_t ASeed) {
  std::map<std::string, std::vector<TChange>> byFile;
  for (TChange& change : TakeChanges()) byFile[change.Path].push_back(std::move(change));
  std::mt19937 random(ASeed);
  for (const auto& [path, changes] : byFile) {
    TBaseFile file(path);
    if (!file.IsOpen()) continue;
    std::string bytes = file.Read();
    // The file before the first unsynced change: each undone, newest first.
    std::string before = bytes;
    std::set<sqlite3_int64> pages;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
      const size_t offset = static_cast<size_t>(change->Offset);
      if (before.size() < offset + change->Old.size()) before.resize(offset + change->Old.size());
      before.replace(offset, change->Old.size(), change->Old);
      before.resize(static_cast<size_t>(change->OldSize));
      AddPages(pages, change->Offset, change->Length);
    }
    LosePages(bytes, before, pages, random);
    file.Write(bytes);
  }
}

void TPowerCutFiles::ScatterUnsynced(const std::string& APath, int64_t AFrom, uint32_t ASeed) {
  TBaseFile file(APath);
  if (!file.IsOpen()) return;
  std::string bytes = file.Read();
  std::set<sqlite3_int64> pages;
  AddPages(pages, AFrom, static_cast<sqlite3_int64>(bytes.size()) - AFrom);
  std::mt19937 random(ASeed);
  LosePages(bytes, bytes.substr(0, static_cast<size_t>(std::min<int64_t>(AFrom, static_cast<int64_t>(bytes.size())))), pages, random);
  file.Write(bytes);
}

void TPowerCutFiles::LoseWrite(const std::string& APath, int64_t AFrom, int64_t ATo, const std::string& AHeld) {
  TBaseFile file(APath);
  if (!file.IsOpen() || AHeld.empty()) return;
  std::string bytes = file.Read();
  const size_t to = std::min(static_cast<size_t>(ATo), bytes.size());
  const size_t from = static_cast<size_t>(AFrom);
  for (size_t i = from; i < to; ++i) bytes[i] = AHeld[(i - from) % AHeld.size()];
  file.Write(bytes);
}

void TPowerCutFiles::LoseRename(const std::string& ATarget) {
  const std::filesystem::path target(ATarget);
  const std::string name = target.filename().string();
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
    if (entry.path().filename().string().starts_with(name)) std::filesystem::remove_all(entry.path());
}

// Before any test opens a connection, so that every layer above sits on this one.
[[maybe_unused]] const bool Installed = (TPowerCutFiles::Install(), true);

}  // namespace Kova::Testing
