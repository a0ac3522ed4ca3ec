#pragma once
// TWinPointsHelper: the points helper of the Windows back ends. Its scale
// factor comes from the effective DPI of the monitor that holds the screen
// point (0, 0), the primary monitor when none does: DPI / 160 to four
// decimals, so 96 DPI gives 0.6. A DPI that cannot be read counts as 96. The
// scale is fixed once at start-up (the Windows runtime's constructor) and not
// recomputed when the DPI changes later. Win32 only.
#include "Kova.View.Points.h"

namespace Kova {

class TWinPointsHelper : public TMonitorPointsHelper {
protected:
  bool ReadMonitorDPI(int& ADpi) const override;
};

// The helper the Windows back ends convert through.
const TWinPointsHelper& WinPointsHelper();

}  // namespace Kova
