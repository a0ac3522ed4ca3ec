#pragma once
// TKovaNavigationManager: the runtime's navigation. Here it only answers the
// Ctrl shortcuts that the theater window offers it before the stage sees them.
// Main thread only.
#include <cstdint>

#include "Kova.Core.KovaObject.h"

namespace Kova {

class TKovaNavigationManager : public TKovaObject {
public:
  using TKovaObject::TKovaObject;

  // True when a menu shortcut took the key (Ctrl held). Without presenters
  // nothing takes it.
  virtual bool HandleCtrlAccelerator(uint16_t AVirtualKey);
};

}  // namespace Kova
