// A full disk under a database, forced through the engine's own hook for the
// system calls of its file layer: the error says "disk full", whichever of
// its result codes the engine gives it, and names the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <string>
#include <unistd.h>

#include "DataTestSupport.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::OpenFile;
using Testing::RaisedMessage;
using Testing::TTempFolder;

// While it lives, every write of the system's file layer fails with AError.
class TFailingWrites {
public:
  explicit TFailingWrites(int AError) {
    Error = AError;
    Unix()->xSetSystemCall(Unix(), "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&Fail));
  }
  ~TFailingWrites() { Unix()->xSetSystemCall(Unix(), "pwrite", nullptr); }

private:
  static inline int Error = 0;
  static sqlite3_vfs* Unix() { return sqlite3_vfs_find("unix"); }
  static ssize_t Fail(int, const void*, size_t, off_t) {
    errno = Error;
    return -1;
  }
};

TEST(DiskFull, AFullDiskIsNamedWhicheverErrorTheEngineGives) {
  TTempFolder folder;
  const std::string path = folder / "learner.db";
  {
    auto writer = OpenFile(path);
    writer->Execute("PRAGMA journal_mode=WAL");
    writer->Execute("CREATE TABLE t (x)");
  }
  const auto open = [&] {
    auto connection = std::make_unique<TDatabaseConnection>();
    connection->Params.Database = path;
    connection->Params.Label = "Learner database";
    connection->Open();
    return connection;
  };
  // Closed, the file has no log index; opening makes one, and growing it on
  // a full disk is a plain I/O error to the engine.
  const std::string full = "Learner database " + path + ": disk full (disk I/O error)";
  const struct {
    int Error;
    std::string Expected;
  } cases[] = {{ENOSPC, full}, {EDQUOT, full}, {EIO, "Learner database " + path + ": disk I/O error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    TFailingWrites failing(c.Error);
    EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { open(); }), c.Expected);
  }

  // A commit's write into the log: the engine's own "full".
  auto connection = open();
  TFailingWrites failing(ENOSPC);
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { connection->Execute("INSERT INTO t VALUES (1)"); }),
            "Learner database " + path + ": disk full (database or disk is full)");
}

}  // namespace
}  // namespace Kova
