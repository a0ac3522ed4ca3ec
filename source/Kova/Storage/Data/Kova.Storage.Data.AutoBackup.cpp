/*
 * Keeps dated copies of a data store, with the file names as the only record of what exists.
 * RunIfNeeded looks for today's name, has ForceBackup write the copy through the store, then lists
 * the folder, reads each date back from its name and deletes what ShouldRetain turns down.
 * GetBackupFilename writes the names that FromFilename and ListBackups parse, so the three must
 * change together.
 */
#include "Kova.Storage.Data.AutoBackup.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr int64_t MillisPerMonth = 2629800000;  // 30.4375 days

// ALength decimal digits at AStart; 0 when they are not all digits.
int ReadNumber(const std::string& AText, size_t AStart, size_t ALength) {
  // The loop indexes without a check, so a short text has to stop here: for "2024" the year reads
  // as 2024 but the month as 0.
  if (AText.size() < AStart + ALength) return 0;
  int value = 0;
  for (size_t i = AStart; i < AStart + ALength; ++i) {
    if (AText[i] < '0' || AText[i] > '9') return 0;
    value = value * 10 + (AText[i] - '0');
  }
  return value;
}

}  // namespace

TBackupInfo TBackupInfo::FromFilename(const std::string& AFilename, const std::string&) {
  KOVA_TRACK();
  TBackupInfo info;
  info.Filename = AFilename;
  const int year = ReadNumber(AFilename, 0, 4);
  const int month = ReadNumber(AFilename, 5, 2);
  const int day = ReadNumber(AFilename, 8, 2);
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // The year is tested apart because 0, which ReadNumber gives for unreadable digits, is a valid
  // year to chrono. A month or day of 0 fails ok(), as does 2023-02-29.
  if (year != 0 && date.ok()) {
    TDateTimeParts parts;
    parts.Year = year;
    parts.Month = month;
    parts.Day = day;
    info.BackupDate = EncodeDateTime(parts);
    info.IsFirstOfMonth = day == 1;
  }
  return info;
}

TAutoBackupManager::TAutoBackupManager(TKovaObject* AOwner, IDataStore* AStore, TSmartFolder* ABackupFolder,
                                       const std::string& APrefix)
    : TKovaObject(AOwner), FStore(AStore), FBackupFolder(ABackupFolder), FPrefix(APrefix) {
  KOVA_TRACK();
  FBackupFolder->CreateFolder();
}

std::string TAutoBackupManager::GetBackupFilename(TDateTime ADate) const {
  KOVA_TRACK();
  const TDateTimeParts parts = DecodeDateTime(ADate);
  // Zero padding keeps the date ten characters wide, which the parsing by position relies on:
  // "2024-03-05-main.db".
  return Format("%04d-%02d-%02d-%s.db", parts.Year, parts.Month, parts.Day, FPrefix);
}

bool TAutoBackupManager::BackupExistsForDate(TDateTime ADate) {
  KOVA_TRACK();
  return FBackupFolder->GetFile(GetBackupFilename(ADate))->Exists();
}

bool TAutoBackupManager::RunIfNeeded() {
  KOVA_TRACK();
  // Old backups go also when today's could not be made; that failure is the one to report.
  TScopeGuard cleanUp([this] { CleanupOldBackups(); });
  bool made = false;
  if (!BackupExistsForDate(Today())) {
    ForceBackup();
    made = true;
  }
  cleanUp.Run();
  return made;
}

std::string TAutoBackupManager::ForceBackup() {
  KOVA_TRACK();
  // Backup support is looked up at run time; a null store also gives null here and raises the same
  // exception.
  auto* backup = dynamic_cast<IBackupSupport*>(FStore);
  if (!backup) throw Exception(Format("AutoBackup: Store does not support IBackupSupport (prefix=%s)", FPrefix));
  const std::string path = FBackupFolder->GetFile(GetBackupFilename(Today()))->GetPath();
  try {
    backup->Backup(path);
  } catch (const std::exception& e) {
    throw Exception(Format("AutoBackup failed for %s: %s", path, ExceptionMessage(e)));
  }
  return path;
}

std::vector<TBackupInfo> TAutoBackupManager::GetBackupList() {
  KOVA_TRACK();
  return ListBackups(FBackupFolder, FPrefix);
}

std::vector<TBackupInfo> TAutoBackupManager::ListBackups(TKovaFolder* AFolder, const std::string& APrefix) {
  KOVA_TRACK();
  // For the prefix "main" the mask "*-main.db" finds "2024-03-05-main.db" and
  // "2024-03-05-old-main.db"; only the first equals the suffix from index 10 on.
  const std::string suffix = "-" + APrefix + ".db";
  std::vector<TBackupInfo> list;
  for (TKovaFile* file : AFolder->GetFiles(APrefix.empty() ? "*.db" : "*" + suffix)) {
    TBackupInfo info = TBackupInfo::FromFilename(file->GetName(), APrefix);
    // The date, "-", a prefix of one character at least and ".db".
    if (info.BackupDate == 0 || info.Filename.size() < 15 || info.Filename[10] != '-') continue;
    // The mask also lets through names whose prefix merely ends with ours (and,
    // on Windows, other cases): those are another manager's files.
    if (APrefix.empty() || info.Filename.compare(10, std::string::npos, suffix) == 0) list.push_back(info);
  }
  return list;
}

bool TAutoBackupManager::ShouldRetain(const TBackupInfo& AEntry) const {
  KOVA_TRACK();
  // Both are whole day numbers, so their distance is a whole number of days.
  const int64_t days = std::llround(std::fabs(Today() - AEntry.BackupDate));
  // First-of-month copies are judged by whole months alone, rounded down. With a limit of 12, 365
  // days make 11 months and the copy stays; 366 make 12 and it goes. Multiplying before dividing
  // keeps the fraction of a month from being lost early.
  if (AEntry.IsFirstOfMonth) return days * kMillisPerDay / MillisPerMonth < FMonthlyRetentionMonths;
  // The limit is inclusive: at 3, a copy three days old stays and one four days old goes.
  return days <= FRetentionDays;
}

void TAutoBackupManager::CleanupOldBackups() {
  KOVA_TRACK();
  for (const TBackupInfo& entry : GetBackupList()) {
    if (ShouldRetain(entry)) continue;
    // Caught for each file, so that a failed delete cannot displace the backup failure RunIfNeeded
    // may be reporting.
    try {
      FBackupFolder->GetFile(entry.Filename)->Delete();
    } catch (const std::exception& e) {
      DevLogger->Log(Format("AutoBackup cleanup failed: %s in %s - %s", entry.Filename, FBackupFolder->GetPath(),
                            ExceptionMessage(e)),
                     LogDataStores);
    }
  }
}

}  // namespace Kova
