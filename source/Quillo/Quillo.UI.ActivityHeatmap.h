#pragma once
// TActivityHeatmap: the learner's daily activity as a calendar grid drawn on
// the canvas. One row per week, weeks starting on Sunday and numbered from 1
// at the week of first use (the earliest day of the log, or today); at most
// the ten latest weeks up to the current one, the current week at the bottom.
// Each day from first use to today is a square that grows darker with the
// seconds spent (levels 0 to 4), with a flame on days of 50 or more items;
// other days get no square. Weekday letters head the columns, week numbers
// lead the rows.
//  - UpdateData keeps a copy of the log and asks for a repaint; nothing is
//    drawn while the log has no entries. The threshold and title are stored only.
//  - Every paint lays the grid out anew from the control's width alone, so a
//    resized control rescales at its next paint.
//  - A date key that cannot be read counts as today.
// Main thread only.
#include <cstdint>
#include <string>

#include "Kova.Games.DailyActivity.Interfaces.h"
#include "Kova.Platform.DateTime.h"
#include "Quillo.UI.Controls.h"

namespace Quillo {

class TActivityHeatmap : public TQuilloCanvasBase {
public:
  static constexpr int MaxWeeks = 10;
  static constexpr int FlameItems = 50;
  static constexpr const char* FlameIcon = "flame";
  static constexpr Kova::TAlphaColor FlameColor = 0xFFF43F6F;
  static constexpr Kova::TAlphaColor TextColor = 0xFF888888;

  explicit TActivityHeatmap(Kova::TKovaObject* AOwner);

  void UpdateData(const Kova::TDailyActivityLog& AActivityLog, int32_t AThreshold, const std::string& ATitleText);

  const Kova::TDailyActivityLog& ActivityLog() const { return FActivityLog; }
  int32_t Threshold() const { return FThreshold; }
  const std::string& TitleText() const { return FTitleText; }

  void DoPaint() override;

protected:
  // The font exists from here on.
  void AfterConstruction() override;

private:
  void CalculateFirstUseDate();
  int GetWeekNumber(Kova::TDateTime ADate) const;
  Kova::TDateTime GetDateForCell(int AWeek, int ADayIndex) const;
  void CalculateLayout();
  void DrawDayHeaders();
  void DrawWeekRows();
  void DrawDay(Kova::TDateTime ADate, Kova::KovaPoints ALeading, Kova::KovaPoints ATop);

  Kova::TDailyActivityLog FActivityLog;
  int32_t FThreshold = 100;
  std::string FTitleText;
  Kova::TDateTime FFirstUseDate = 0;
  int FCurrentWeek = 1;
  Kova::KovaPoints FOffsetX = 0;
  Kova::KovaPoints FMargin = 0;
  Kova::KovaPoints FWeekLabelWidth = 0;
  Kova::KovaPoints FCellSize = 0;
  Kova::KovaPoints FCellGap = 0;
  Kova::KovaPoints FHeaderHeight = 0;
  Kova::KovaPoints FFontSize = 0;
};

}  // namespace Quillo
