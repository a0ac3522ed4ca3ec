#pragma once
// The root of a test's owner tree. Only the runtime and the logger may stand
// without an owner, so a test root is a runtime that is never started. It
// makes no notification service: no pool threads, and its owned objects are
// the test's own.
#include "Kova.Runtime.h"

namespace Kova::Testing {

class TTestRoot : public TKovaRuntime {
protected:
  void InitializeNotificationService() override {}
};

}  // namespace Kova::Testing
