#include "Kova.Platform.DebugOutput.h"

namespace Kova {

// No debugger output here.
void SystemDebugOutput(std::string_view) {}

}  // namespace Kova
