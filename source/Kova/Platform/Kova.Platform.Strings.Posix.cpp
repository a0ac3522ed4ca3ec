#include "Kova.Platform.Strings.h"

namespace Kova {

// No user locale of the program's own here: number texts stay invariant.
std::string UserDecimalSeparator() { return "."; }

std::string UserThousandSeparator() { return ","; }

}  // namespace Kova
