/*
 * Fills a heading and a heatmap from the study data each time the screen appears. BuildUI makes
 * both controls with a neutral heading; OnScreenDidAppear then makes sure a database load was
 * tried, and passes the adapter's streak, daily log and threshold on to them. BuildUI has to run
 * first, because the appearance code writes straight to the controls it made.
 */
#include "Quillo.Screen.Stats.h"

#include "Kova.Platform.Strings.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.ActivityHeatmap.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

void TQuilloStatsScreen::BuildUI() {
  KOVA_TRACK();
  SetTitle("Stats");
  SetColor(TQuilloControls::BackgroundColor);
  FTitleLabel = TQuilloControls::NewLabel(this);
  FTitleLabel->SetParent(this);
  FTitleLabel->SetHeight(60);
  FTitleLabel->SetAlign(alTop);
  FTitleLabel->SetCaption("Activity");
  FTitleLabel->Font()->SetName(TQuilloFonts::TextFamily);
  FTitleLabel->Font()->SetSize(24);
  FTitleLabel->SetAlignment(taCenter);
  FTitleLabel->SetLayout(tlCenter);

  FHeatmap = New<TActivityHeatmap>(this);
  FHeatmap->SetParent(this);
  // Takes the room left under the heading, which is aligned to the top.
  FHeatmap->SetAlign(alClient);
  FHeatmap->SetTransparent(false);
  FHeatmap->SetColor(TQuilloControls::BackgroundColor);
}

void TQuilloStatsScreen::OnScreenDidAppear() {
  KOVA_TRACK();
  TQuilloScreenBase::OnScreenDidAppear();
  TQuilloRuntime* runtime = QuilloRuntime();
  // A failed load raises from here; its recorded error keeps later
  // appearances from trying again.
  if (!runtime->DatabaseLoaded() && runtime->DatabaseError().empty()) runtime->LoadDatabaseServices();
  TQuilloSRSAdapter* adapter = runtime->SRSAdapter();
  // On this path the heatmap is left untouched and keeps its earlier content.
  if (!runtime->DatabaseLoaded() || !adapter) {
    FTitleLabel->SetCaption("Activity (no data)");
    return;
  }
  FTitleLabel->SetCaption(Format("Current streak: %d days", adapter->GetDailyStreak()));
  // Reads back the caption set just above, so both controls carry the same text, such as "Current
  // streak: 5 days".
  FHeatmap->UpdateData(adapter->GetDailyActivityLog(), adapter->GetDailyThreshold(), FTitleLabel->GetCaption());
}

}  // namespace Quillo
