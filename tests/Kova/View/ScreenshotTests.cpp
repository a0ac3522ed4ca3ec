/*
 * Checks the path from raw pixels to a saved picture. EncodePNG gets bitmaps of known colours and
 * ReadPNG decodes the result, so an encoder mistake shows up as a wrong pixel. The Screenshots
 * tests go one level up, to the file name and the place on disk, and depend on the fixed clock and
 * temporary folder that the fixture installs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Kova.Storage.h"
#include "Kova.View.PNG.h"
#include "Kova.View.Win.Theater.h"
#include "PNGReader.h"
#include "RaisedMessage.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

using Testing::ReadPNG;

// 2026-12-09 15:27:20.123 UTC.
constexpr int64_t kScreenshotMillis = 1796830040123;

// A 32-bit bitmap as a capture leaves it: blue, green, red and an unused byte
// per pixel, top row first; pixel (x, y) is red x * 40, green y * 50, blue 7.
std::vector<uint8_t> Bitmap(int AWidth, int AHeight) {
  // Rows follow one another without padding, width * 4 bytes apiece. The casts wrap colours at
  // 256: at x = 7 red is 280 and is stored as 24.
  std::vector<uint8_t> pixels;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      pixels.insert(pixels.end(), {7, static_cast<uint8_t>(y * 50), static_cast<uint8_t>(x * 40), 0xAB});
  return pixels;
}

std::string AsText(const TBytes& ABytes) { return std::string(ABytes.begin(), ABytes.end()); }

TEST(PNGEncoder, TheFileDecodesToTheBitmapAsRgb) {
  struct Case {
    int Width;
    int Height;
  };
  // 300 is a width that no longer fits one byte; 5 x 3 and 3 x 5 together would expose swapped
  // sides.
  for (const Case& c : {Case{1, 1}, Case{5, 3}, Case{3, 5}, Case{300, 2}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const std::vector<uint8_t> bitmap = Bitmap(c.Width, c.Height);
    const auto image = ReadPNG(AsText(EncodePNG(bitmap.data(), c.Width, c.Height)));
    ASSERT_TRUE(image.Valid) << image.Error;
    EXPECT_EQ(image.Chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(image.Width, static_cast<uint32_t>(c.Width));
    EXPECT_EQ(image.Height, static_cast<uint32_t>(c.Height));
    // The corners and one inner pixel: rows top first, red and blue not swapped, the fourth byte dropped.
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{
             {0, 0}, {c.Width - 1, 0}, {0, c.Height - 1}, {c.Width / 2, c.Height / 2}})
      EXPECT_EQ(image.Rgb(x, y), (static_cast<uint32_t>(x * 40 % 256) << 16) | ((y * 50 % 256) << 8) | 7u)
          << x << ", " << y;
  }
}

TEST(PNGEncoder, AnEmptyBitmapRaises) {
  // One real pixel keeps the pointer valid, so only the sizes can cause the error.
  const std::vector<uint8_t> pixel(4);
  for (const auto& [width, height] : std::initializer_list<std::pair<int, int>>{{0, 1}, {1, 0}, {-1, 5}}) {
    EXPECT_EQ(Testing::RaisedMessage([&] { EncodePNG(pixel.data(), width, height); }),
              "EncodePNG: no image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
}

class Screenshots : public testing::Test {
protected:
  Screenshots() {
    // The members already exist when this body runs. The destructor takes the pointer back in its
    // own body, before clock is destroyed.
    SetClock(&clock);
    Storage().SetPathOverride(sptDocuments, documents.Path(), false);
  }
  ~Screenshots() override { SetClock(nullptr); }

  TFixedClock clock{kScreenshotMillis, 3600};
  Testing::TStartedRuntime runtime;
  Testing::TTempFolder documents;
};

TEST_F(Screenshots, NamesCarryTheIdentifierAndTheUtcTime) {
  EXPECT_EQ(ScreenshotFileName("home"), "home_2026-12-09T15-27-20-123Z.png");
  EXPECT_EQ(ScreenshotFileName(""), "screenshot_2026-12-09T15-27-20-123Z.png");
}

TEST_F(Screenshots, TheFileGoesToScreenshotsUnderTheDocumentsFolderAndReplacesOneOfTheSameName) {
  const std::string expected = documents.At({"Screenshots", "home_2026-12-09T15-27-20-123Z.png"});
  const std::vector<uint8_t> small = Bitmap(2, 2);
  const std::vector<uint8_t> large = Bitmap(6, 4);
  // The fixed clock gives both saves the same name. Reading back 6 x 4 shows that the second one
  // won, and the folder listing shows that nothing else was left beside it.
  EXPECT_EQ(SaveScreenshot("home", small.data(), 2, 2), expected);
  EXPECT_EQ(SaveScreenshot("home", large.data(), 6, 4), expected);
  const auto image = ReadPNG(Testing::TTempFolder::ReadBytes(expected));
  ASSERT_TRUE(image.Valid) << image.Error;
  EXPECT_EQ(image.Width, 6u);
  EXPECT_EQ(image.Height, 4u);
  EXPECT_EQ(Testing::TTempFolder::Names(documents.At({"Screenshots"})),
            std::vector<std::string>{"home_2026-12-09T15-27-20-123Z.png"});
}

}  // namespace
}  // namespace Kova
