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

// The deployed-assets folder is a fresh temporary folder.
class FontLoading : public testing::Test {
protected:
  FontLoading() { Storage().SetPathOverride(sptDeployedAssets, assets.Path(), false); }
  ~FontLoading() override { TFontLoader::UnloadAll(); }

  // Puts the fixture under the deployed-assets folder; its full path.
  std::string Deploy(const std::string& AName) {
    std::filesystem::create_directories(assets / "fonts");
    const std::string path = assets.At({"fonts", AName});
    std::filesystem::copy_file(kFixture, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }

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
    std::filesystem::create_directories(assets / "fonts");
    std::filesystem::copy_file(kFixture, assets.At({"fonts", "Early.ttf"}));
    EXPECT_FALSE(TFontLoader::LoadFont("fonts/Early.ttf"));
    TFontLoader::UnloadAll();
    EXPECT_TRUE(TFontLoader::LoadFont("fonts/Early.ttf"));
  }
  TFontLoader::UnloadAll();
}

}  // namespace
}  // namespace Kova
