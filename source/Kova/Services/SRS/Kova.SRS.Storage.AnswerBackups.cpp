/*
 * Finds the backups in a folder from which a learner's answers can be restored. List hands each
 * file the backup manager reports to HoldsAnswers, then sorts those that pass. HoldsAnswers tests
 * the file's header first, then attaches the file to a fresh in-memory connection of its own, so
 * one backup's outcome cannot affect the next.
 */
#include "Kova.SRS.Storage.AnswerBackups.h"

#include <algorithm>

#include "Kova.Platform.Files.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.Leftovers.h"
#include "Kova.Storage.Folder.h"
#include "zorit.tracking.h"

namespace Kova {

std::vector<TBackupInfo> TSRSAnswerBackups::List(TKovaFolder* AFolder) {
  KOVA_TRACK();
  if (!AFolder->Exists()) return {};
  std::vector<TBackupInfo> found;
  for (const TBackupInfo& backup : TAutoBackupManager::ListBackups(AFolder, ""))
    if (HoldsAnswers(AFolder->GetPath() + PlatformFiles::PathDelim + backup.Filename)) found.push_back(backup);
  // Backups of the same date go by file name, descending, so their order does not hang on how the
  // folder was listed.
  std::sort(found.begin(), found.end(), [](const TBackupInfo& a, const TBackupInfo& b) {
    return a.BackupDate != b.BackupDate ? a.BackupDate > b.BackupDate : a.Filename > b.Filename;
  });
  return found;
}

bool TSRSAnswerBackups::HoldsAnswers(const std::string& APath) {
  KOVA_TRACK();
  if (!TDatabaseLeftovers::HasDatabaseHeader(APath)) return false;
  TDatabaseConnection connection;
  connection.Params.Database = ":memory:";
  connection.Open();
  try {
    TDatabaseQuery attach(connection, "ATTACH :file AS backup");
    attach.Bind("file", TDatabaseFiles::URI(APath, "mode=ro&immutable=1"));
    attach.Execute();
    // A backup without the table ends here with a count of 0, before the next query names that
    // table.
    TDatabaseQuery table(connection,
                         "SELECT count(*) FROM backup.sqlite_master WHERE type = 'table' AND name = 'srs_answer_events'");
    if (!table.Next() || table.Value(0).AsInt32() == 0) return false;
    // EXISTS stops at the first row, so a long answer history costs no more than a short one.
    TDatabaseQuery answers(connection, "SELECT EXISTS (SELECT 1 FROM backup.srs_answer_events)");
    return answers.Next() && answers.Value(0).AsInt32() != 0;
  } catch (const EDatabaseError&) {
    // A damaged copy gives nothing back either.
    return false;
  }
}

}  // namespace Kova
