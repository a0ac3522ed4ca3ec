#include "Kova.Storage.Data.Leftovers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_set>

#include <sqlite3.h>

#include "Kova.Platform.Files.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.PageCheck.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr const char* kJournalSuffix = "-journal";
constexpr const char* kLogSuffix = "-wal";
// The name of the copy a leftover is tried on, after the database's.
constexpr const char* kCopySuffix = ".leftover-check";
// The files the engine keeps beside a database.
constexpr const char* kEngineFiles[] = {"", kJournalSuffix, kLogSuffix, "-shm"};

uint32_t BigEndian32(const std::string& ABytes, size_t AAt) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(ABytes[AAt + i]);
  return value;
}

uint32_t LittleEndian32(const std::string& ABytes, size_t AAt) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(ABytes[AAt + i]);
  return value;
}

bool IsPageSize(uint32_t ASize) { return ASize >= 512 && ASize <= 65536 && (ASize & (ASize - 1)) == 0; }

std::string Head(const std::string& APath, size_t ACount) {
  std::ifstream file(std::filesystem::path(std::u8string(APath.begin(), APath.end())), std::ios::binary);
  std::string bytes(ACount, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(ACount));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

// The first 100 bytes of a database file, as the engine checks them.
struct TDatabaseHeader {
  bool Valid = false;
  uint32_t PageSize = 0;
  // The page count the header keeps; 0 when the engine would not trust it
  // and counts the file's pages instead.
  uint32_t Pages = 0;
  // The file format bytes say a rollback journal (1), not a log (2).
  bool KeepsAJournal = false;
};

TDatabaseHeader ReadHeader(const std::string& ADatabase) {
  static const char kMagic[] = "SQLite format 3";  // with its closing zero: 16 bytes
  const std::string head = Head(ADatabase, 100);
  TDatabaseHeader header;
  if (head.size() < 100 || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0) return header;
  const uint32_t size = static_cast<uint32_t>(static_cast<uint8_t>(head[16]) << 8 | static_cast<uint8_t>(head[17]));
  header.PageSize = size == 1 ? 65536 : size;
  // The payload fractions are fixed; any other value is no database.
  header.Valid = IsPageSize(header.PageSize) && head[21] == 64 && head[22] == 32 && head[23] == 32;
  header.KeepsAJournal = head[18] == 1 && head[19] == 1;
  // The count holds only if the writer that set it also set the version
  // beside the change counter.
  if (BigEndian32(head, 24) == BigEndian32(head, 92)) header.Pages = BigEndian32(head, 28);
  return header;
}

// The committed frames of a write-ahead log, as the engine's recovery reads
// them: after a valid header, frames of its salts whose running checksums
// hold, up to the last one that ends a commit.
struct TLogContent {
  uint32_t PageSize = 0;
  // The database's pages after the last commit; 0: nothing committed.
  uint32_t Pages = 0;
  std::unordered_set<uint32_t> Written;
};

class TLogChecksum {
public:
  explicit TLogChecksum(bool ABigEndian) : FBigEndian(ABigEndian) {}
  void Add(const std::string& ABytes, size_t AAt, size_t ACount) {
    for (size_t i = AAt; i < AAt + ACount; i += 8) {
      FFirst += Word(ABytes, i) + FSecond;
      FSecond += Word(ABytes, i + 4) + FFirst;
    }
  }
  bool Matches(const std::string& ABytes, size_t AAt) const {
    return BigEndian32(ABytes, AAt) == FFirst && BigEndian32(ABytes, AAt + 4) == FSecond;
  }

private:
  uint32_t Word(const std::string& ABytes, size_t AAt) const {
    return FBigEndian ? BigEndian32(ABytes, AAt) : LittleEndian32(ABytes, AAt);
  }
  bool FBigEndian;
  uint32_t FFirst = 0;
  uint32_t FSecond = 0;
};

TLogContent ReadLog(const std::string& ALog) {
  constexpr size_t kHeader = 32;
  constexpr size_t kFrameHeader = 24;
  const std::string log = PlatformFiles::ReadFile(ALog);
  TLogContent content;
  if (log.size() < kHeader) return content;
  const uint32_t magic = BigEndian32(log, 0);
  if ((magic & ~1u) != 0x377f0682 || BigEndian32(log, 4) != 3007000 || !IsPageSize(BigEndian32(log, 8)))
    return content;
  TLogChecksum checksum(magic & 1);
  checksum.Add(log, 0, 24);
  if (!checksum.Matches(log, 24)) return content;
  content.PageSize = BigEndian32(log, 8);
  std::unordered_set<uint32_t> pending;
  for (size_t at = kHeader; at + kFrameHeader + content.PageSize <= log.size(); at += kFrameHeader + content.PageSize) {
    const uint32_t page = BigEndian32(log, at);
    if (page == 0 || log.compare(at + 8, 8, log, 16, 8) != 0) break;
    checksum.Add(log, at, 8);
    checksum.Add(log, at + kFrameHeader, content.PageSize);
    if (!checksum.Matches(log, at + 16)) break;
    pending.insert(page);
    if (const uint32_t pagesAfterCommit = BigEndian32(log, at + 4); pagesAfterCommit != 0) {
      content.Written.merge(pending);
      pending.clear();
      content.Pages = pagesAfterCommit;
    }
  }
  return content;
}

// The log's last commit holds every page of its database: taken in, it makes
// the database whatever the file holds.
bool HoldsEveryPage(const TLogContent& ALog) {
  if (ALog.Pages == 0) return false;
  for (uint32_t page = 1; page <= ALog.Pages; ++page)
    if (!ALog.Written.count(page)) return false;
  return true;
}

TLeftoverOutcome CutShort(int64_t AHeld, int64_t APages) {
  return {"damaged (the file holds " + std::to_string(AHeld) + " of its " + std::to_string(APages) + " pages)"};
}

// The file holds the first APages pages whole (0: as many as it has).
TLeftoverOutcome Holding(int64_t APages, const TDatabaseHeader& AHeader, int64_t ASize) {
  const int64_t held = ASize / AHeader.PageSize;
  return APages > held ? CutShort(held, APages) : TLeftoverOutcome{};
}

// The database's pages before the write a hot journal undoes; none when the
// journal is not hot (the engine then lets it be).
std::optional<uint32_t> PagesBeforeWrite(const std::string& AJournal) {
  static const std::string kMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  const std::string head = Head(AJournal, 28);
  if (head.size() < 28 || head.compare(0, 8, kMagic) != 0) return std::nullopt;
  return BigEndian32(head, 16);
}

// The log's committed pages stand over the file's; every page of the
// database after the last commit must be in one of them (a checkpoint cut
// short leaves the file shorter than its header says, the rest in the log).
TLeftoverOutcome AfterLog(const TDatabaseHeader& AHeader, int64_t ASize, const TLogContent& ALog) {
  const TLogContent& log = ALog;
  if (log.Pages == 0) return {Holding(AHeader.Pages, AHeader, ASize).Fault, false, true};
  if (log.PageSize != AHeader.PageSize) return {"damaged (its log is of another page size)"};
  const int64_t held = ASize / AHeader.PageSize;
  for (int64_t page = held + 1; page <= log.Pages; ++page)
    if (!log.Written.count(static_cast<uint32_t>(page))) return CutShort(held, log.Pages);
  return {};
}

// Beside a missing file the engine makes an empty one and drops the
// leftover, which is whole only when it holds nothing of a database.
TLeftoverOutcome BesideAMissingFile(const std::string& ALeftover) {
  const bool holdsNothing = ALeftover.ends_with(kJournalSuffix) ? PagesBeforeWrite(ALeftover).value_or(0) == 0
                                                                 : ReadLog(ALeftover).Pages == 0;
  return holdsNothing ? TLeftoverOutcome{"", true} : TLeftoverOutcome{"missing"};
}

// Whether AFile reads whole alone, attached to AConnection as "alone" beside
// what the leftovers made of its copy; it is detached again when not.
bool AttachAlone(TDatabaseConnection& AConnection, const std::string& AFile) {
  bool attached = false;
  try {
    // Immutable: the engine reads the file and nothing beside it, and locks nothing.
    TDatabaseQuery attach(AConnection, "ATTACH :file AS alone");
    attach.Bind("file", TDatabaseFiles::URI(AFile, "mode=ro&immutable=1"));
    attach.Execute();
    attached = true;
    if (TDatabasePageCheck::PagesFault(AConnection, "alone").empty()) return true;
  } catch (const EDatabaseError& e) {
    if (!e.IsDamagedFile()) throw;
  }
  if (attached) AConnection.Execute("DETACH alone");
  return false;
}

}  // namespace

std::vector<std::string> TDatabaseLeftovers::Find(const std::string& ADatabase) {
  KOVA_TRACK();
  std::vector<std::string> found;
  if (PlatformFiles::FileSize(ADatabase + kJournalSuffix) > 0) found.push_back(ADatabase + kJournalSuffix);
  if (PlatformFiles::FileExists(ADatabase + kLogSuffix)) found.push_back(ADatabase + kLogSuffix);
  return found;
}

TLeftoverOutcome TDatabaseLeftovers::Outcome(const std::string& ADatabase, const std::string& ALeftover) {
  KOVA_TRACK();
  const int64_t size = PlatformFiles::FileSize(ADatabase);
  if (size < 0) return BesideAMissingFile(ALeftover);
  const bool journal = ALeftover.ends_with(kJournalSuffix);
  const TLogContent log = journal ? TLogContent{} : ReadLog(ALeftover);
  // Whatever the file holds, an empty one once it has a page (GiveAPage).
  if (HoldsEveryPage(log)) return {};
  if (size == 0) return {"", true};
  const std::optional<uint32_t> pagesBefore = journal ? PagesBeforeWrite(ALeftover) : std::nullopt;
  // Whatever a write begun on an empty file put in it comes undone.
  if (pagesBefore == 0u) return {"", true};
  const TDatabaseHeader header = ReadHeader(ADatabase);
  if (!header.Valid) return {"not a database (no database header)"};
  // A hot journal puts back the pages a write changed and cuts the file to
  // its size before the write, which the file must still hold; one that is
  // not hot the engine lets be.
  if (!journal) return AfterLog(header, size, log);
  return {Holding(pagesBefore.value_or(header.Pages), header, size).Fault, false, !pagesBefore};
}

void TDatabaseLeftovers::GiveAPage(const std::string& ADatabase, const std::vector<std::string>& ALeftovers) {
  KOVA_TRACK();
  if (PlatformFiles::FileSize(ADatabase) != 0) return;
  for (const std::string& leftover : ALeftovers) {
    if (!leftover.ends_with(kLogSuffix)) continue;
    const TLogContent log = ReadLog(leftover);
    if (!HoldsEveryPage(log)) continue;
    TDatabaseFiles::WriteReplacing(ADatabase, [&](const std::string& APartial) {
      PlatformFiles::WriteFileFlushed(APartial, std::string(log.PageSize, '\0'));
    });
    return;
  }
}

bool TDatabaseLeftovers::KeepsAJournal(const std::string& ADatabase) {
  KOVA_TRACK();
  return ReadHeader(ADatabase).KeepsAJournal;
}

bool TDatabaseLeftovers::HasDatabaseHeader(const std::string& AFile) {
  KOVA_TRACK();
  return ReadHeader(AFile).Valid;
}

TLeftoverOutcome TDatabaseLeftovers::OutcomeOnACopy(const std::string& ADatabase,
                                                    const std::vector<std::string>& ALeftovers,
                                                    const TLeftoverOwnCheck& AOwn) {
  KOVA_TRACK();
  const std::string copy = ADatabase + kCopySuffix;
  // What a check cut short left would be taken in with the copy.
  const auto removeCopy = [&] {
    for (const char* suffix : kEngineFiles) TDatabaseFiles::Remove(copy + suffix);
  };
  removeCopy();
  TScopeGuard removeAfter(removeCopy);
  PlatformFiles::CopyFile(ADatabase, copy);
  std::vector<std::string> copies;
  for (const std::string& leftover : ALeftovers) {
    copies.push_back(copy + leftover.substr(ADatabase.size()));
    PlatformFiles::CopyFile(leftover, copies.back());
  }
  GiveAPage(copy, copies);
  std::string found;
  std::string notOwn;
  {
    TDatabaseConnection connection;
    connection.Params.Database = copy;
    // The copy is thrown away: what the engine writes to it need not reach the disk.
    connection.Params.Pragmas = {{"synchronous", "OFF"}};
    try {
      connection.Open();
      found = TDatabasePageCheck::RowsFault(connection, "main");
      // The file alone from the database itself: the engine rolls a journal
      // back into the copy as it opens it.
      if (found.empty() && AOwn) notOwn = AOwn(connection, AttachAlone(connection, ADatabase));
    } catch (const EDatabaseError& e) {
      if (!e.IsDamagedFile()) throw;
      found = sqlite3_errstr(e.ResultCode);
    }
  }
  removeAfter.Run();
  if (!found.empty()) return {"damaged once its leftover is taken in (" + found + ")"};
  if (!notOwn.empty()) {
    TLeftoverOutcome older{"its leftover is older than the database or not its own (" + notOwn + ")"};
    older.NotOwn = true;
    return older;
  }
  return {};
}

}  // namespace Kova
