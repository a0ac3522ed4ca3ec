#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Kova.Services.FontLoader.h"
#include "Kova.Storage.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

// A TrueType file of a Debian font package (scripts/setup.sh installs it),
// seen through Wine's drive for the root folder.
constexpr char kFixture[] = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans-ExtraLight.ttf";

// Puts the fixture as fonts/<name> under the assets folder; its full path.
std::string DeployFixture(const Testing::TTempFolder& AAssets, const std::string& AName) {
  const std::string path = AAssets.At({"fonts", AName});
  const std::string bytes = Testing::TTempFolder::ReadBytes(kFixture);
  EXPECT_FALSE(bytes.empty()) << kFixture << " is missing: run scripts/setup.sh";
  Testing::TTempFolder::WriteBytes(path, bytes);
  return path;
}

// The deployed-assets folder is a fresh temporary folder.
class FontLoading : public testing::Test {
protected:
  FontLoading() { Storage().SetPathOverride(sptDeployedAssets, assets.Path(), false); }
  ~FontLoading() override { TFontLoader::UnloadAll(); }

  std::string Deploy(const std::string& AName) { return DeployFixture(assets, AName); }

  Testing::TStartedRuntime runtime;
  Testing::TTempFolder assets;
};

TEST_F(FontLoading, AddsADeployedFileAsAPrivateFont) {
  const std::string path = Deploy("Deja.ttf");
  // The system reads the file: a file that is no font is refused (below).
  EXPECT_TRUE(TFontLoader::LoadFont("fonts/Deja.ttf"));
  // The result is remembered: the file is not looked at again.
  std::filesystem::remove(path);
  EXPECT_TRUE(TFontLoader::LoadFont("fonts/Deja.ttf"));
}

TEST_F(FontLoading, AMissingOrBrokenFileFailsOnceAndIsRemembered) {
  EXPECT_FALSE(TFontLoader::LoadFont("fonts/Later.ttf"));
  Deploy("Later.ttf");
  EXPECT_FALSE(TFontLoader::LoadFont("fonts/Later.ttf"));
  // Forgotten results are tried on the disk again.
  TFontLoader::UnloadAll();
  EXPECT_TRUE(TFontLoader::LoadFont("fonts/Later.ttf"));

  Testing::TTempFolder::WriteBytes(assets.At({"fonts", "Broken.ttf"}), "not a font");
  EXPECT_FALSE(TFontLoader::LoadFont("fonts/Broken.ttf"));
}

// Without a runtime the deployed-assets folder cannot be resolved: the load
// fails without raising, and that failure is remembered too.
TEST(FontLoadingWithoutStorage, AnUnresolvablePathFailsOnceAndIsRemembered) {
  EXPECT_FALSE(TFontLoader::LoadFont("fonts/Early.ttf"));
  {
    Testing::TStartedRuntime runtime;
    Testing::TTempFolder assets;
    Storage().SetPathOverride(sptDeployedAssets, assets.Path(), false);
    DeployFixture(assets, "Early.ttf");
    EXPECT_FALSE(TFontLoader::LoadFont("fonts/Early.ttf"));
    TFontLoader::UnloadAll();
    EXPECT_TRUE(TFontLoader::LoadFont("fonts/Early.ttf"));
  }
  TFontLoader::UnloadAll();
}

}  // namespace
}  // namespace Kova
