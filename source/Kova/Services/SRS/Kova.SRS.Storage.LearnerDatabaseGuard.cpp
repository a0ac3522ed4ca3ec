#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"

#include <algorithm>
#include <vector>

#include "Kova.Platform.Files.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Types.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Another process may be making the file a database at this moment; the
// look waits for it, as the store's own connections do.
constexpr int kLookWaitSeconds = 5;

bool HasLines(IStorageLineLog& ALog) {
  bool found = false;
  ALog.ProcessLines([&](const std::string&, int32_t) { found = true; }, 4096);
  return found;
}

std::vector<TBackupInfo> BackupsIn(TKovaFolder* AFolder) {
  return AFolder->Exists() ? TAutoBackupManager::ListBackups(AFolder, "") : std::vector<TBackupInfo>{};
}

// AProblem, then where to restore the file from.
[[noreturn]] void Refuse(const std::string& AProblem, TKovaFolder* ABackups, const std::vector<TBackupInfo>& AFound) {
  const auto newest = std::max_element(AFound.begin(), AFound.end(), [](const TBackupInfo& a, const TBackupInfo& b) {
    return a.BackupDate != b.BackupDate ? a.BackupDate < b.BackupDate : a.Filename < b.Filename;
  });
  const std::string restore =
      newest == AFound.end()
          ? "there is no backup in " + ABackups->GetPath() + " to restore it from"
          : "the newest backup to restore it from is " + ABackups->GetPath() + PlatformFiles::PathDelim + newest->Filename;
  throw ESRSLearnerDatabaseDamaged(AProblem + ". It was left as it is; " + restore + ".");
}

// AConnection opened on ADatabase, or the file refused when it is no
// database or a damaged one.
void OpenOrRefuse(TDatabaseConnection& AConnection, const std::string& ADatabase, bool AReadOnly,
                  TKovaFolder* ABackups) {
  AConnection.Params.Database = ADatabase;
  AConnection.Params.Label = TSRSLearnerDatabaseGuard::DatabaseLabel;
  AConnection.Params.ReadOnly = AReadOnly;
  AConnection.Params.LoginTimeout = kLookWaitSeconds;
  try {
    AConnection.Open();
  } catch (const EDatabaseError& e) {
    if (!e.IsDamagedFile()) throw;
    Refuse(e.Message, ABackups, BackupsIn(ABackups));
  }
}

bool HasLeftovers(const std::string& ADatabase) {
  return PlatformFiles::FileSize(ADatabase + "-journal") > 0 || PlatformFiles::FileExists(ADatabase + "-wal");
}

}  // namespace

void TSRSLearnerDatabaseGuard::Check(const std::string& ADatabase, IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  KOVA_TRACK();
  int64_t size = PlatformFiles::FileSize(ADatabase);
  if (size < 0) return;
  if (HasLeftovers(ADatabase)) {
    // A read-only connection cannot roll back a journal a cut left, nor take
    // in a log; the engine does both for one that may write, under the write
    // lock. A first start cut short may then leave an empty file, which a
    // commit would make an empty database: the lock is let go unwritten.
    TDatabaseConnection recovery;
    OpenOrRefuse(recovery, ADatabase, false, ABackups);
    recovery.Execute("BEGIN IMMEDIATE");
    recovery.Execute("ROLLBACK");
    recovery.Close();
    size = PlatformFiles::FileSize(ADatabase);
  }
  if (size == 0) {
    const std::vector<TBackupInfo> backups = BackupsIn(ABackups);
    if (backups.empty() && !HasLines(AEventLog)) return;
    Refuse(EDatabaseError::AboutFile(DatabaseLabel, ADatabase, "empty, while the learner's history lies beside it"),
           ABackups, backups);
  }
  TDatabaseConnection connection;
  OpenOrRefuse(connection, ADatabase, true, ABackups);
}

}  // namespace Kova
