#pragma once
// TControlDebugger: a control and its subtree as log lines, for the logger
// facade's state changes: each control's name with its bounds relative to its
// parent (through LogRect), then its absolute position on the stage in points
// and in pixels at the current scale and zoom (through Log):
// "  Absolute position: [KP:%.1f,%.1f; Px:%d,%d]". The tree is walked depth
// first, parents before children, hidden children included, each level
// indented two more blanks. A nil control gives nothing. Never instantiated;
// the runtime's unit points the facade's ControlTreeLogger at LogControlTree.
// Main thread only.
#include <functional>
#include <string>

#include "Kova.Core.Types.h"

namespace Kova {

class TKovaControl;

class TControlDebugger {
public:
  TControlDebugger() = delete;

  // The sum of the positions of the control and of each ancestor.
  static void GetAbsolutePosition(const TKovaControl* AControl, KovaPoints& X, KovaPoints& Y);
  static void LogControlPosition(TKovaControl* AControl, const std::string& APrefix);
  static void LogControlTree(TKovaControl* AControl, int AIndentLevel);
  // The walk LogControlTree makes: each control with its prefix of blanks.
  static void VisitTree(TKovaControl* AControl, int AIndentLevel,
                        const std::function<void(TKovaControl*, const std::string&)>& AVisit);
};

}  // namespace Kova
