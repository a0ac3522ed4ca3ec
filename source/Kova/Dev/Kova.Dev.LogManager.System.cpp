/*
 * Sends each log text to the debugger output, first cutting off a leading stamp recognised only by
 * its length.
 */
#include "Kova.Dev.LogManager.System.h"

#include <string_view>

#include "Kova.Platform.DebugOutput.h"
#include "zorit.tracking.h"

namespace Kova {

TSystemLogManager::TSystemLogManager(TKovaComponent* AOwner, const std::string& AAppName)
    : TLogManager(AOwner), FAppName(AAppName) {
  KOVA_TRACK();
}

void TSystemLogManager::ProcessMessage(const std::string& AMessage) {
  KOVA_TRACK();
  std::string_view text = AMessage;
  // The separator's position counted from 1, as the prefix rule reads.
  const size_t found = text.find(": ");
  const size_t position = found == std::string_view::npos ? 0 : found + 1;
  // A 24-character stamp gives position 25, so 26 characters go, the separator included.
  if (position > 20 && position < 30) text.remove_prefix(found + 2);
  DebugOutput(text);
}

}  // namespace Kova
