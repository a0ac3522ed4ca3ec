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

}  // namespace

void TSRSLearnerDatabaseGuard::Check(const std::string& ADatabase, IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  KOVA_TRACK("TSRSLearnerDatabaseGuard.Check");
  const int64_t size = PlatformFiles::FileSize(ADatabase);
  if (size < 0) return;
  if (size == 0) {
    const std::vector<TBackupInfo> backups = BackupsIn(ABackups);
    if (backups.empty() && !HasLines(AEventLog)) return;
    Refuse(EDatabaseError::AboutFile(DatabaseLabel, ADatabase, "empty, while the learner's history lies beside it"),
           ABackups, backups);
  }
  TDatabaseConnection connection;
  connection.Params.Database = ADatabase;
  connection.Params.Label = DatabaseLabel;
  connection.Params.ReadOnly = true;
  connection.Params.LoginTimeout = kLookWaitSeconds;
  try {
    connection.Open();
  } catch (const EDatabaseError& e) {
    if (!e.IsDamagedFile()) throw;
    Refuse(e.Message, ABackups, BackupsIn(ABackups));
  }
}

}  // namespace Kova
