/*
 * Paints daily study time as a calendar: one row per week, Sunday to Saturday, with the latest
 * week lowest. UpdateData stores the log, then finds the first day used, then the current week
 * number, which depends on that day; it ends by asking for a repaint. DoPaint works out the layout
 * from the control's width each time, before drawing the headers and rows. A cell's colour comes
 * from the seconds spent that day, while its flame comes from the number of items answered.
 */
#include "Quillo.UI.ActivityHeatmap.h"

#include <algorithm>
#include <cmath>

#include "Kova.Games.DailyActivity.h"
#include "Quillo.UI.Fonts.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

constexpr int DaysPerWeek = 7;
constexpr const char* DayHeaders[DaysPerWeek] = {"S", "M", "T", "W", "T", "F", "S"};
constexpr KovaPoints FlameScale = 0.65;
// A gap of 0.15 of a cell after each of the seven cells.
constexpr KovaPoints GapScale = 0.15;

// Seconds from which each level starts, level 1 first.
constexpr int32_t LevelSeconds[] = {1, 120, 600, 1800};
// One colour more than there are thresholds: index 0 is for a day with no time counted.
constexpr TAlphaColor LevelColors[] = {0xFFE0E0E0, 0xFF9BE9A8, 0xFF40C463, 0xFF30A14E, 0xFF216E39};

int GetActivityLevel(int32_t ASeconds) {
  // Counts the thresholds at or below ASeconds: 0 gives level 0, 1 to 119 give 1, 120 gives 2, and
  // 1800 or more gives 4. The result always fits LevelColors.
  KOVA_TRACK();
  return static_cast<int>(std::upper_bound(std::begin(LevelSeconds), std::end(LevelSeconds), ASeconds) -
                          std::begin(LevelSeconds));
}

TAlphaColor GetCellColor(int ALevel) {
  KOVA_TRACK();
  return LevelColors[ALevel];
}

// Day 0 of the date values, 1899-12-30, was a Saturday: Sunday 0 to Saturday 6.
int WeekdayIndex(TDateTime ADate) {
  KOVA_TRACK();
  // Day 0 gives 6, Saturday, and day 1 gives 0, Sunday. The remainder of a negative number is
  // negative in C++, so 7 is added and the remainder taken again: day -8 gives -2, then 5, Friday.
  const auto day = static_cast<int64_t>(std::floor(ADate));
  return static_cast<int>(((day + 6) % DaysPerWeek + DaysPerWeek) % DaysPerWeek);
}

TDateTime SundayOnOrBefore(TDateTime ADate) {
  KOVA_TRACK();
  return DateOf(ADate) - WeekdayIndex(ADate);
}

}  // namespace

TActivityHeatmap::TActivityHeatmap(TKovaObject* AOwner) : TQuilloCanvasBase(AOwner) {
  KOVA_TRACK();
  FFirstUseDate = Today();
}

void TActivityHeatmap::AfterConstruction() {
  KOVA_TRACK();
  TQuilloCanvasBase::AfterConstruction();
  Font()->SetName(TQuilloFonts::TextFamily);
}

void TActivityHeatmap::UpdateData(const TDailyActivityLog& AActivityLog, int32_t AThreshold,
                                  const std::string& ATitleText) {
  KOVA_TRACK();
  FActivityLog = AActivityLog;
  FThreshold = AThreshold;
  FTitleText = ATitleText;
  CalculateFirstUseDate();
  FCurrentWeek = GetWeekNumber(Today());
  InvalidatePaint();
}

void TActivityHeatmap::CalculateFirstUseDate() {
  KOVA_TRACK();
  // Starting from today gives an empty log today's date and ignores entries dated later. Entries
  // may be in any order.
  FFirstUseDate = Today();
  for (const TDailyActivityEntry& entry : FActivityLog.Entries)
    FFirstUseDate = std::min(FFirstUseDate, DateKeyToDate(entry.DateKey));
}

int TActivityHeatmap::GetWeekNumber(TDateTime ADate) const {
  KOVA_TRACK();
  // Both dates are moved back to their Sundays, so weeks change on Sunday: after a first use on a
  // Wednesday, the following Sunday is already week 2. Earlier dates are held at week 1.
  const auto weeks = static_cast<int>((SundayOnOrBefore(ADate) - SundayOnOrBefore(FFirstUseDate)) / DaysPerWeek);
  return std::max(weeks + 1, 1);
}

TDateTime TActivityHeatmap::GetDateForCell(int AWeek, int ADayIndex) const {
  KOVA_TRACK();
  // Week 1 starts on the Sunday on or before the first use, so its first cells can lie before that
  // day; DrawDay leaves those blank.
  return SundayOnOrBefore(FFirstUseDate) + (AWeek - 1) * DaysPerWeek + ADayIndex;
}

void TActivityHeatmap::CalculateLayout() {
  KOVA_TRACK();
  const KovaPoints width = Width();
  FMargin = width * 0.04;
  FWeekLabelWidth = width * 0.1;
  // Seven cells and seven gaps share the space: at width 400 that is 400 - 32 - 40 = 328, divided
  // by 8.05, or about 40.7 a cell.
  FCellSize = (width - 2 * FMargin - FWeekLabelWidth) / (DaysPerWeek * (1 + GapScale));
  FCellGap = FCellSize * GapScale;
  FHeaderHeight = FCellSize * 0.75;
  FFontSize = FCellSize * 0.35;
  // The week column and the grid centred when there is room.
  FOffsetX = std::max((width - FWeekLabelWidth - DaysPerWeek * (FCellSize + FCellGap)) / 2, FMargin);
}

void TActivityHeatmap::DoPaint() {
  KOVA_TRACK();
  TQuilloCanvasBase::DoPaint();
  ClearInstructions();
  CalculateLayout();
  if (FActivityLog.Entries.empty()) return;
  DrawDayHeaders();
  DrawWeekRows();
}

void TActivityHeatmap::DrawDayHeaders() {
  KOVA_TRACK();
  const KovaPoints top = FMargin + (FHeaderHeight - FFontSize) / 2;
  for (int day = 0; day < DaysPerWeek; ++day) {
    const KovaPoints leading =
        FOffsetX + FWeekLabelWidth + day * (FCellSize + FCellGap) + (FCellSize - FFontSize) / 2;
    DrawText(DayHeaders[day], leading, top, FFontSize, TextColor);
  }
}

void TActivityHeatmap::DrawWeekRows() {
  KOVA_TRACK();
  // The window ends at the current week. With fewer than MaxWeeks weeks it starts at week 1, and
  // the rows left over stay empty.
  const int firstWeek = std::max(FCurrentWeek - (MaxWeeks - 1), 1);
  for (int row = 0; row < MaxWeeks; ++row) {
    const int week = firstWeek + row;
    if (week > FCurrentWeek) continue;
    const KovaPoints top = FMargin + FHeaderHeight + row * (FCellSize + FCellGap);
    DrawText(std::to_string(week), FOffsetX, top + (FCellSize - FFontSize) / 2, FFontSize, TextColor);
    for (int day = 0; day < DaysPerWeek; ++day)
      DrawDay(GetDateForCell(week, day), FOffsetX + FWeekLabelWidth + day * (FCellSize + FCellGap), top);
  }
}

void TActivityHeatmap::DrawDay(TDateTime ADate, KovaPoints ALeading, KovaPoints ATop) {
  KOVA_TRACK();
  if (ADate < FFirstUseDate || ADate > Today()) return;
  const std::string key = DateToKey(ADate);
  DrawFilledRect(ALeading, ATop, FCellSize, FCellSize,
                 GetCellColor(GetActivityLevel(GetSecondsSpent(FActivityLog, key))));
  // Drawn after the square so that it lies on top.
  if (GetActivityCount(FActivityLog, key) >= FlameItems)
    DrawIcon(FlameIcon, ALeading + FCellSize / 2, ATop + FCellSize / 2, FCellSize * FlameScale, FlameColor);
}

}  // namespace Quillo
