// A line the disk has no room for leaves the log as it was: no half line for
// the next append to close into a damaged one.
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.JSONL.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

TEST(JSONLogDiskFull, ALineWithoutRoomLeavesNoPartOfItBehind) {
  TTempFolder folder;
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  const std::string path = folder / "srs.events.jsonl";
  TKovaFile* file = New<TKovaFile>(root.get(), nullptr, path);
  auto* log = New<TStorageJSONLRotatingLineLog>(root.get(), file, "DEVICEdevice0123456789", 100);
  log->AppendLine("{\"n\":1}");
  const std::string before = TTempFolder::ReadBytes(path);
  {
    // Room for a part of the next line only.
    Testing::TFileSizeLimit limit(before.size() + 4);
    EXPECT_ANY_THROW(log->AppendLine("{\"n\":2,\"pad\":\"" + std::string(64, 'x') + "\"}"));
  }
  EXPECT_EQ(TTempFolder::ReadBytes(path), before);
  log->AppendLine("{\"n\":3}");
  std::vector<std::string> lines;
  log->ProcessLines([&](const std::string& ALine, int32_t) { lines.push_back(ALine); }, 4096);
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"n\":1}", "{\"n\":3}"}));
}

}  // namespace
}  // namespace Kova
