#pragma once
// The root of a test's owner tree. Only the runtime and the logger may stand
// without an owner, so a test root is a runtime that is never started.
#include "Kova.Runtime.h"

namespace Kova::Testing {

class TTestRoot : public TKovaRuntime {};

}  // namespace Kova::Testing
