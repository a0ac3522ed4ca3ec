#pragma once
// TAutoBackupManager: dated copies of one data store's database in a backup
// folder, at most one a day, named "yyyy-mm-dd-<prefix>.db" after the local
// date of the copy. A copy is made through the store's IBackupSupport, which
// replaces a file only with a complete copy, so a failed backup leaves the
// database and every earlier backup as they were. Cleanup deletes copies
// older than RetentionDays days, and first-of-month copies once they are
// MonthlyRetentionMonths months (of 30.4375 days) old; files whose names
// carry no valid date, or another prefix, are never touched.
// "Today" is the local date of the process clock (SetClock).
// No lock: the caller runs one call at a time; the store's backup is what
// keeps a copy consistent while other threads use the database.
// TBackupInfo: one backup file and the date its name carries.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Storage.Data.Interfaces.h"

namespace Kova {

class TKovaFolder;
class TSmartFolder;

struct TBackupInfo {
  std::string Filename;
  // A whole day number; 0 when the name carries no valid date.
  TDateTime BackupDate = 0;
  bool IsFirstOfMonth = false;

  // Reads the date from the first ten characters, "yyyy-mm-dd"; APrefix is not used.
  static TBackupInfo FromFilename(const std::string& AFilename, const std::string& APrefix);
};

class TAutoBackupManager : public TKovaObject {
public:
  // Creates the backup folder on disk. Neither the store nor the folder is owned.
  TAutoBackupManager(TKovaObject* AOwner, IDataStore* AStore, TSmartFolder* ABackupFolder, const std::string& APrefix);

  // Backs up unless today's file exists, then cleans up whatever happened;
  // true when it made a backup. A failed backup raises after the cleanup.
  bool RunIfNeeded();
  // Writes (or replaces) today's backup; its full path.
  std::string ForceBackup();
  // A file that cannot be deleted is logged and skipped.
  void CleanupOldBackups();
  // The files of this prefix with a valid date, in listing order.
  std::vector<TBackupInfo> GetBackupList();
  // The backups in AFolder named as a manager names them: of APrefix, or of
  // any prefix when it is empty; in listing order.
  static std::vector<TBackupInfo> ListBackups(TKovaFolder* AFolder, const std::string& APrefix);

  int32_t RetentionDays() const { return FRetentionDays; }
  void RetentionDays(int32_t value) { FRetentionDays = value; }
  int32_t MonthlyRetentionMonths() const { return FMonthlyRetentionMonths; }
  void MonthlyRetentionMonths(int32_t value) { FMonthlyRetentionMonths = value; }

private:
  std::string GetBackupFilename(TDateTime ADate) const;
  bool BackupExistsForDate(TDateTime ADate);
  bool ShouldRetain(const TBackupInfo& AEntry) const;

  IDataStore* FStore;
  TSmartFolder* FBackupFolder;
  std::string FPrefix;
  int32_t FRetentionDays = 3;
  int32_t FMonthlyRetentionMonths = 12;
};

}  // namespace Kova
