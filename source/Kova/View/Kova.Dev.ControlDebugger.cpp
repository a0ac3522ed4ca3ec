/*
 * Turns a control tree into indented log lines. LogControlTree hands LogControlPosition to
 * VisitTree, which calls it for a control before its children, and each call sums the parent chain
 * afresh to get the absolute position.
 */
#include "Kova.Dev.ControlDebugger.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Control.h"
#include "Kova.View.Points.h"
#include "zorit.tracking.h"

namespace Kova {

void TControlDebugger::GetAbsolutePosition(const TKovaControl* AControl, KovaPoints& X, KovaPoints& Y) {
  KOVA_TRACK();
  X = 0;
  Y = 0;
  for (const TKovaControl* control = AControl; control; control = control->Parent()) {
    // Positions are relative to the parent, so a control at 10 in a parent at 20 under a root at 5
    // gives 35.
    X += control->Leading();
    Y += control->Top();
  }
}

void TControlDebugger::LogControlPosition(TKovaControl* AControl, const std::string& APrefix) {
  KOVA_TRACK();
  if (!AControl) return;
  KovaPoints x = 0;
  KovaPoints y = 0;
  GetAbsolutePosition(AControl, x, y);
  DevLogger->LogRect(APrefix + AControl->Name(), AControl->Leading(), AControl->Top(), AControl->Width(),
                     AControl->Height(), LogGeneral);
  DevLogger->Log(Format("  Absolute position: [KP:%.1f,%.1f; Px:%d,%d]", x, y, PointsHelper().PointsToPixels(x),
                        PointsHelper().PointsToPixels(y)),
                 LogGeneral);
}

void TControlDebugger::LogControlTree(TKovaControl* AControl, int AIndentLevel) {
  KOVA_TRACK();
  VisitTree(AControl, AIndentLevel, &TControlDebugger::LogControlPosition);
}

void TControlDebugger::VisitTree(TKovaControl* AControl, int AIndentLevel,
                                 const std::function<void(TKovaControl*, const std::string&)>& AVisit) {
  KOVA_TRACK();
  if (!AControl) return;
  // Two blanks a level, so level 3 gives six. The level must not be negative, since the cast would
  // make it a huge length.
  AVisit(AControl, std::string(static_cast<size_t>(2 * AIndentLevel), ' '));
  for (int i = 0; i < AControl->GetChildCount(); ++i) VisitTree(AControl->GetChild(i), AIndentLevel + 1, AVisit);
}

}  // namespace Kova
