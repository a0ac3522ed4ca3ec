#pragma once
// TLogBatching: the file layer our SQLite connections open through. It is the
// system's own layer, except that the frames a commit appends to a
// write-ahead log reach the file in one write instead of two per page (a
// frame is a header and a page, each written alone). On the machines we run
// on a system call costs more than the engine's work on a page, and a small
// write commits a dozen frames.
// Only appended frames wait, and only until the commit frame's page is
// written: that write puts the whole batch in the file before it returns,
// so a failure reaches the engine where a failed write always did, and the
// engine makes no frame visible to readers that the file does not hold. Any
// other write, and every other operation on the log, puts the batch in the
// file first. Frames of a transaction that never commits may wait until the
// log is next used; nothing reads them.
#include <sqlite3.h>

namespace Kova {

class TLogBatching {
public:
  TLogBatching() = delete;

  // The layer over the system's default one, registered on the first call:
  // the name to open connections with.
  static const char* VfsName();
  // The layer over ABase, registered once per base and kept for the process.
  static sqlite3_vfs* Over(sqlite3_vfs* ABase);
};

}  // namespace Kova
