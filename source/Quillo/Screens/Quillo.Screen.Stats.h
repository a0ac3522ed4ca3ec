#pragma once
// TQuilloStatsScreen: the "stats" tab ("quillo.stats"): the learner's current
// daily streak as its heading and the activity heatmap below it, on the
// product's cream.
//  - Every appearance reads the study-session adapter anew: the heading
//    becomes "Current streak: <n> days" and the heatmap gets a copy of the
//    daily-activity log. It does not follow the adapter between appearances.
//  - The first appearance opens the study's databases when no screen has yet;
//    a failed load raises from that appearance and the heading keeps its text.
//    With no databases, later appearances only show "Activity (no data)".
// Main thread only.
#include "Quillo.UI.Controls.h"

namespace Quillo {

class TActivityHeatmap;

class TQuilloStatsScreen : public TQuilloScreenBase {
public:
  static constexpr const char* Route = "quillo.stats";

  using TQuilloScreenBase::TQuilloScreenBase;

  TActivityHeatmap* Heatmap() const { return FHeatmap; }
  Kova::TKovaLabel* TitleLabel() const { return FTitleLabel; }

  void BuildUI() override;
  void OnScreenDidAppear() override;

private:
  TActivityHeatmap* FHeatmap = nullptr;
  Kova::TKovaLabel* FTitleLabel = nullptr;
};

}  // namespace Quillo
