// The statistics screen on real windows, as the product runs it: 96 DPI
// (scale 0.6) at zoom 1.5, so a point is 0.9 pixels, with Pellu's fonts, over
// a small deck and a learner's daily-activity file written beforehand. The
// clock stands at 2026-12-09 15:27:20 UTC, an hour behind local time: today
// is Wednesday 2026-12-09.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DeckBuilder.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Win.Stage.h"
#include "Kova.View.Win.Theater.h"
#include "PNGReader.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Stats.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.ActivityHeatmap.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "SmallDeck.h"
#include "TempFolder.h"
#include "TheaterScreenshot.h"
#include "WinTestWindows.h"

namespace Quillo {
namespace {

using namespace Kova;
using Testing::PumpMessages;

TDailyActivityEntry Day(const std::string& AKey, int32_t ASeconds, int32_t AItems = 0) {
  TDailyActivityEntry entry;
  entry.DateKey = AKey;
  entry.SecondsSpent = ASeconds;
  entry.ItemsCompleted = AItems;
  return entry;
}

// First use Sunday 2026-11-01, so today is in week 6; a day of every level,
// two flames, and the last two days complete (100 items or more).
const TDailyActivityLog kLog{{Day("2026-11-01", 30), Day("2026-11-10", 300), Day("2026-11-18", 900),
                              Day("2026-11-26", 2400, 60), Day("2026-11-27", 2000), Day("2026-12-07", 150, 60),
                              Day("2026-12-08", 40, 120), Day("2026-12-09", 700, 100)},
                             0};

class WinStatsScreen : public testing::Test {
protected:
  WinStatsScreen() {
    ScaleFactor = 0.6;
    ZoomFactor = 1.5;
    SetClock(&clock);
    runtime->AppName = "Pellu";
    Storage().SetPathOverride(sptDocuments, documents.Path(), false);
    Storage().SetAppSupportPath(support.Path(), false);
    TKovaFileSystem* files = Storage().GetFileSystem();
    UsersFolder = files->CreateSmartFolder(runtime, support / "users");
    UsersFolder->CreateFolder();
    DeckDatabaseFolder = files->CreateSmartFolder(runtime, support / "decks");
    DeckDatabaseFolder->CreateFolder();
    ActiveDeckId = "es-nl";
    TSRSDeckBuilder::Build(runtime, Testing::SmallDeckSource, support.At({"decks", "es-nl.db"}));
    UsersFolder->GetFile(TQuilloRuntime::UserListName)
        ->WriteText(R"({"version":1,"currentUserId":"learner-1","users":["learner-1"]})");
    TQuilloDailyActivityStorage("learner-1").SaveActivityLog(kLog);
    TQuilloFonts::LoadAll();
    theater = New<TWinTheater>(runtime);
    runtime->Theaters().push_back(theater);
    stage = dynamic_cast<TWinStage*>(theater->CreateStage());
    theater->SetBounds(40, 30, 480, 820);
    theater->Show();
  }
  ~WinStatsScreen() override {
    theater->Free();
    runtime->Free();
    UsersFolder = nullptr;
    DeckDatabaseFolder = nullptr;
    ActiveDeckId.clear();
    Testing::DropQuitMessages();
    SetClock(nullptr);
  }

  Testing::TKeptScaleFactors kept;
  Testing::TTempFolder documents;
  Testing::TTempFolder support;
  TFixedClock clock{1796830040123, 3600};
  TQuilloRuntime* runtime = TKovaRuntime::Start<TQuilloRuntime>();
  TWinTheater* theater = nullptr;
  TWinStage* stage = nullptr;
};

TEST_F(WinStatsScreen, TheHeatmapShowsEachLevelInItsOwnColourWithAFlameOnBusyDays) {
  RECT client{};
  GetClientRect(static_cast<HWND>(theater->GetNativeWindowHandle()), &client);
  auto* stats = New<TQuilloStatsScreen>(runtime);
  stats->SetBounds(0, 0, client.right / 0.9, client.bottom / 0.9);
  stats->DoScreenWillAppear();
  stats->SetParent(stage->ContentView());
  stats->DoScreenDidAppear();
  PumpMessages(300);
  ASSERT_TRUE(runtime->DatabaseLoaded()) << runtime->DatabaseError();
  EXPECT_EQ(stats->TitleLabel()->GetCaption(), "Current streak: 2 days");

  const Testing::TPNGImage shot = Testing::TheaterScreenshot(theater, documents, "stats");
  ASSERT_TRUE(shot.Valid) << shot.Error;
  // The centre of a day's square, from the heatmap's place and width.
  const TActivityHeatmap* heatmap = stats->Heatmap();
  const KovaPoints width = heatmap->Width();
  EXPECT_NEAR(width, client.right / 0.9, 1);
  const KovaPoints cell = width * 0.82 / 8.05;
  const auto Pixel = [&](int AWeek, int ADay) {
    const KovaPoints x = heatmap->Leading() + width * 0.14 + ADay * cell * 1.15 + cell / 2;
    const KovaPoints y = heatmap->Top() + width * 0.04 + cell * 0.75 + (AWeek - 1) * cell * 1.15 + cell / 2;
    return shot.Rgb(static_cast<uint32_t>(x * 0.9), static_cast<uint32_t>(y * 0.9));
  };
  struct TCell {
    int Week, Day;
    uint32_t Rgb;
  };
  const TCell cells[] = {
      {1, 1, 0xE0E0E0},  // no entry: level 0
      {1, 0, 0x9BE9A8},  // 30 s
      {2, 2, 0x40C463},  // 300 s
      {3, 3, 0x30A14E},  // 900 s
      {4, 5, 0x216E39},  // 2000 s
      {6, 3, 0x30A14E},  // today, 700 s
      {6, 4, 0xFFFFFF},  // tomorrow: no square
  };
  for (const TCell& c : cells) {
    SCOPED_TRACE(testing::Message() << "week " << c.Week << " day " << c.Day);
    EXPECT_EQ(Pixel(c.Week, c.Day), c.Rgb);
  }
  // A flame's pink strokes on the busy Thursday of week 4.
  int pink = 0;
  const KovaPoints leading = heatmap->Leading() + width * 0.14 + 4 * cell * 1.15;
  const KovaPoints top = heatmap->Top() + width * 0.04 + cell * 0.75 + 3 * cell * 1.15;
  for (KovaPoints y = top; y < top + cell; y += 0.5)
    for (KovaPoints x = leading; x < leading + cell; x += 0.5)
      if (shot.Rgb(static_cast<uint32_t>(x * 0.9), static_cast<uint32_t>(y * 0.9)) == 0xF43F6F) ++pink;
  EXPECT_GT(pink, 20);
}

}  // namespace
}  // namespace Quillo
