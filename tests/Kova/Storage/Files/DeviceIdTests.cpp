#include <gtest/gtest.h>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Files.h"
#include "Kova.Storage.Helpers.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

using Testing::TStartedRuntime;
using Testing::TTempFolder;

TEST(DeviceId, KeepsAStoredIdAndReplacesAnythingElse) {
  const std::string kept = "AZaz09-_AZaz09-_AZaz0w";
  const struct {
    const char* name;
    std::optional<std::string> stored;  // no value: no file
    bool keeps;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"empty", "", false},
      {"with line break", kept + "\r\n", true},
      {"with blanks around", " \t" + kept + " ", true},
      {"21 characters", kept.substr(1), false},
      {"23 characters", kept + "A", false},
      {"a colon", kept.substr(0, 21) + ":", false},  // would break every segment name
      {"a question mark", "?" + kept.substr(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStartedRuntime runtime;
    const std::string path = runtime.Support() / "device.id";
    if (c.stored) TTempFolder::WriteBytes(path, *c.stored);

    const std::string id = TStorageHelpers::DeviceId();
    if (c.keeps) {
      EXPECT_EQ(id, kept);
      EXPECT_EQ(TTempFolder::ReadBytes(path), *c.stored);  // left as it was
    } else {
      EXPECT_TRUE(IsCompactId(id)) << id;
      EXPECT_EQ(TTempFolder::ReadBytes(path), id);  // the whole content, no line break
    }
    EXPECT_EQ(TStorageHelpers::DeviceId(), id);
  }
}

// A kill during the first start's write leaves a temporary file beside
// "device.id"; the next call removes it, and only it.
TEST(DeviceId, RemovesWhatAKilledWriteOfTheFileLeft) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    TStartedRuntime runtime;
    const std::string path = runtime.Support() / "device.id";
    if (stored) TTempFolder::WriteBytes(path, "AZaz09-_AZaz09-_AZaz0w");
    const std::string leftover = PlatformFiles::TemporaryPathBeside(path);
    TTempFolder::WriteBytes(leftover, "AZaz09-_AZ");
    const std::string others = PlatformFiles::TemporaryPathBeside(runtime.Support() / "settings.json");
    TTempFolder::WriteBytes(others, "{");

    const std::string id = TStorageHelpers::DeviceId();
    EXPECT_FALSE(TTempFolder::Exists(leftover));
    EXPECT_EQ(TTempFolder::ReadBytes(others), "{");
    EXPECT_EQ(TTempFolder::ReadBytes(path), id);
    std::vector<std::string> temporary = TTempFolder::Names(runtime.Support().Path());
    std::erase_if(temporary, [](const std::string& name) { return !name.ends_with(".tmp"); });
    EXPECT_EQ(temporary.size(), 1u);  // the other file's; the new id's write left none
  }
}

TEST(DeviceId, AFileThatCannotBeWrittenRaisesAndLeavesNoId) {
  TStartedRuntime runtime;
  // A folder in the file's place: not a file, and nothing can replace it.
  std::filesystem::create_directories(runtime.Support().At({"device.id", "inner"}));
  EXPECT_THROW(TStorageHelpers::DeviceId(), Exception);
  EXPECT_TRUE(TTempFolder::Exists(runtime.Support().At({"device.id", "inner"})));
}

}  // namespace
}  // namespace Kova
