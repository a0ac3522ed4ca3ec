#include <gtest/gtest.h>

#include <string>

#include "Pellu.Version.h"
#include "kova.version.h"

namespace Kova {
namespace {

TEST(KovaVersion, AsStringJoinsMajorMinorAndBuildInOrder) {
  const struct {
    TKovaVersion Version;
    std::string Text;
  } cases[] = {
      {{1, 2, 3}, "1.2.3"},
      {{0, 0, 0}, "0.0.0"},
      {{3, 20, 1}, "3.20.1"},
      {{65535, 0, 65535}, "65535.0.65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Version.AsString(), c.Text);
}

// Natively the build's stamp; on Windows the version resource every test
// executable carries, which holds the same project version.
TEST(KovaVersion, ReadFromBinaryAnswersTheProjectVersion) {
  const TKovaVersion version = TKovaVersion::ReadFromBinary();
  EXPECT_EQ(version.FMajor, PELLU_VERSION_MAJOR);
  EXPECT_EQ(version.FMinor, PELLU_VERSION_MINOR);
  EXPECT_EQ(version.FBuild, PELLU_VERSION_PATCH);
}

}  // namespace
}  // namespace Kova
