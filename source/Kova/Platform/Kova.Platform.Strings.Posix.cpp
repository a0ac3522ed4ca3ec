#include "Kova.Platform.Strings.h"

namespace Kova {

// No user locale of the program's own here: number texts stay invariant.
std::string UserDecimalSeparator() { return "."; }

}  // namespace Kova
