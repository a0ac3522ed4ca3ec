// The statistics screen on real windows in Pellu's runtime on the real
// message loop, with Pellu's fonts, over a small deck and a learner's
// daily-activity file written beforehand. The clock stands at 2026-12-09
// 15:27:20 UTC, an hour behind local time: today is Wednesday 2026-12-09.
#include <gtest/gtest.h>

#include <string>

#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Win.ControlHelper.h"
#include "Kova.View.Win.Theater.h"
#include "PNGReader.h"
#include "PelluOnTheLoop.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Stats.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.ActivityHeatmap.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "TempFolder.h"
#include "TheaterScreenshot.h"
#include "WinTestWindows.h"

namespace Quillo {
namespace {

using namespace Kova;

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

// A control's window in the theater's client area, and its pixels per point.
struct TPlace {
  RECT Rect{};
  double Scale = 0;
};

TPlace PlaceOf(TKovaControl* AControl, HWND ATheater) {
  TPlace place;
  const HWND window = TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AControl));
  EXPECT_NE(window, nullptr);
  GetWindowRect(window, &place.Rect);
  MapWindowPoints(nullptr, ATheater, reinterpret_cast<POINT*>(&place.Rect), 2);
  place.Scale = (place.Rect.right - place.Rect.left) / AControl->Width();
  return place;
}

TEST(WinStatsScreen, TheHeatmapShowsEachLevelInItsOwnColourWithAFlameOnBusyDays) {
  Testing::TKeptScaleFactors kept;
  Testing::TTempFolder documents;
  TFixedClock clock{1796830040123, 3600};
  SetClock(&clock);
  ZoomFactor = 1.5;
  Testing::TPelluOnTheLoop<TQuilloRuntime> pellu;
  Storage().SetPathOverride(sptDocuments, documents.Path(), false);
  UsersFolder->CreateFolder();
  UsersFolder->GetFile(TQuilloRuntime::UserListName)
      ->WriteText(R"({"version":1,"currentUserId":"learner-1","users":["learner-1"]})");
  TQuilloDailyActivityStorage("learner-1").SaveActivityLog(kLog);
  TQuilloFonts::LoadAll();

  pellu.Run([&](TKovaRuntime* r) {
    TKovaNavigationManager* navigation = r->GetNavigation();
    navigation->SelectDestination("stats");
    auto* stats = dynamic_cast<TQuilloStatsScreen*>(navigation->StackManager(2)->GetTopAdapter()->Screen());
    ASSERT_NE(stats, nullptr);
    Testing::PumpMessages(500);
    EXPECT_EQ(stats->TitleLabel()->GetCaption(), "Current streak: 2 days");

    auto* theater = dynamic_cast<TWinTheater*>(r->GetTheater());
    const Testing::TPNGImage shot = Testing::TheaterScreenshot(theater, documents, "stats");
    ASSERT_TRUE(shot.Valid) << shot.Error;
    TActivityHeatmap* heatmap = stats->Heatmap();
    const TPlace place = PlaceOf(heatmap, static_cast<HWND>(theater->GetNativeWindowHandle()));
    ASSERT_GT(place.Scale, 0);
    // The square of a day from the heatmap's width: margin 0.04, week column
    // 0.1, cells of 0.82 / 8.05 with a gap of 0.15 of a cell, under a header
    // of 0.75 of a cell.
    const KovaPoints width = heatmap->Width(), cell = width * 0.82 / 8.05;
    const auto Pixel = [&](int AWeek, int ADay, KovaPoints AX, KovaPoints AY) {
      const KovaPoints x = width * 0.14 + ADay * cell * 1.15 + AX * cell;
      const KovaPoints y = width * 0.04 + cell * 0.75 + (AWeek - 1) * cell * 1.15 + AY * cell;
      return shot.Rgb(static_cast<uint32_t>(place.Rect.left + x * place.Scale),
                      static_cast<uint32_t>(place.Rect.top + y * place.Scale));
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
        {6, 4, 0xFDFAF5},  // tomorrow: no square, the screen's cream
    };
    for (const TCell& c : cells) {
      SCOPED_TRACE(testing::Message() << "week " << c.Week << " day " << c.Day);
      EXPECT_EQ(Pixel(c.Week, c.Day, 0.5, 0.5), c.Rgb);
    }
    // The flame's pink strokes on the busy Thursday of week 4.
    int pink = 0;
    for (KovaPoints y = 0; y < 1; y += 0.02)
      for (KovaPoints x = 0; x < 1; x += 0.02)
        if (Pixel(4, 4, x, y) == 0xF43F6F) ++pink;
    EXPECT_GT(pink, 20);
    // The heading stands on the same cream, beside it and below it.
    const TPlace heading = PlaceOf(stats->TitleLabel(), static_cast<HWND>(theater->GetNativeWindowHandle()));
    EXPECT_EQ(shot.Rgb(static_cast<uint32_t>(heading.Rect.left + 2), static_cast<uint32_t>(heading.Rect.top + 2)),
              0xFDFAF5u);
    EXPECT_EQ(shot.Rgb(static_cast<uint32_t>(place.Rect.left + 2), static_cast<uint32_t>(place.Rect.bottom - 3)),
              0xFDFAF5u);
    r->RequestQuit();
  });
  SetClock(nullptr);
}

}  // namespace
}  // namespace Quillo
