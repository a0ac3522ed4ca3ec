#pragma once
// TSRSAnswerBackups: the backups of a learner database that a refused one can
// be restored from: those that hold answers. A first start's copy holds none,
// and would give back nothing of what the learner did. A file whose header is
// not a database's is never opened as one; one that cannot be read holds
// none. Each is read alone and immutable: nothing is locked or written beside it.
#include <string>
#include <vector>

#include "Kova.Storage.Data.AutoBackup.h"

namespace Kova {

class TKovaFolder;

class TSRSAnswerBackups {
public:
  TSRSAnswerBackups() = delete;

  // AFolder's backups (named as TAutoBackupManager names them, of any
  // prefix) that hold answers, the newest first; none when it does not exist.
  static std::vector<TBackupInfo> List(TKovaFolder* AFolder);

private:
  static bool HoldsAnswers(const std::string& APath);
};

}  // namespace Kova
