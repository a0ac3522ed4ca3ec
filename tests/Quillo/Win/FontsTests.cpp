// The fonts Pellu ships, loaded from the deployed-assets folder as start-up
// loads them: only a missing icon font is a start-up error.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kova.Services.FontLoader.h"
#include "Kova.Storage.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "TempFolder.h"

namespace {

using namespace Kova;
using namespace Quillo;

TEST(QuilloFonts, OnlyAMissingIconFontIsAStartupError) {
  struct TCase {
    const char* Name;
    bool IconFontThere;
    std::string Errors;
  };
  const TCase cases[] = {
      {"every font missing", false, "Font load failed: fonts/MaterialSymbols-Outlined.ttf"},
      {"icon font there, text faces missing", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Testing::TTempFolder assets;
    if (c.IconFontThere) {
      // copy_file does not create missing folders, so the fonts folder has to exist first.
      std::filesystem::create_directories(assets / "fonts");
      std::filesystem::copy_file(KOVA_ICON_FONT_FILE, assets / "fonts\\MaterialSymbols-Outlined.ttf");
    }
    auto* runtime = TKovaRuntime::Start<TQuilloRuntime>();
    runtime->AppName = "Pellu";
    // Set before LoadAll, so that the fonts are looked for in this case's folder.
    Storage().SetPathOverride(sptDeployedAssets, assets.Path(), false);
    TFontLoader::UnloadAll();
    TQuilloFonts::LoadAll();
    // The whole text is compared: with every font missing, the icon font alone may be named, so a
    // report about a text face fails either case.
    EXPECT_EQ(runtime->StartupErrors(), c.Errors);
    // Unloads while the case's folder still exists; assets is destroyed at the end of the
    // iteration.
    TFontLoader::UnloadAll();
    runtime->Free();
  }
}

}  // namespace
