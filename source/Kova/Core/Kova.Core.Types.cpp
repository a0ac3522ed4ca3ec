#include "Kova.Core.Types.h"

#include <utility>

#include "zorit.tracking.h"

namespace Kova {

THotkeyRegistration::THotkeyRegistration(const TKovaHotkey& hotkey, THotkeyHandler handler)
    : Hotkey(hotkey), Handler(std::move(handler)), RegisteredAt(0) {
  KOVA_TRACK("THotkeyRegistration.Create");
  RegisteredAt = Now();
}

}  // namespace Kova
