#pragma once
// The root of a test's owner tree: a component that may stand without an
// owner, as only the runtime and the logger may in the program.
#include "Kova.Core.Component.h"

namespace Kova::Testing {

class TTestRoot : public TKovaComponent {
public:
  explicit TTestRoot(TKovaObject* AOwner = nullptr) : TKovaComponent(AOwner) {}

protected:
  bool MayStandWithoutOwner() const override { return true; }
};

}  // namespace Kova::Testing
