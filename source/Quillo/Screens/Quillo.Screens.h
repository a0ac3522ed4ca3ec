#pragma once
// The product's screens under their routes, registered in a fixed order when
// the program starts its units and forgotten when it ends them, with the
// product's globals finalised then too. The program hands ScreensUnit to
// InitializeUnits.
#include "Kova.Core.Units.h"

namespace Quillo {

void RegisterScreens();
void UnregisterScreens();
// UnregisterScreens, then FinalizeGlobals.
void FinalizeScreensUnit();
inline constexpr Kova::TUnit ScreensUnit{&RegisterScreens, &FinalizeScreensUnit};

}  // namespace Quillo
