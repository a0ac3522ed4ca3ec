#pragma once
// The product's screens under their routes, registered in a fixed order when
// the program starts its units and forgotten when it ends them. The program
// hands ScreensUnit to InitializeUnits.
#include "Kova.Core.Units.h"

namespace Quillo {

void RegisterScreens();
void UnregisterScreens();
inline constexpr Kova::TUnit ScreensUnit{&RegisterScreens, &UnregisterScreens};

}  // namespace Quillo
