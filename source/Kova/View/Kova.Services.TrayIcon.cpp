/*
 * Logs each request and changes no state, so Created and Visible stay false on a plain
 * TKovaTrayIcon; a platform subclass overrides the three methods to act.
 */
#include "Kova.Services.TrayIcon.h"

#include "Kova.Dev.Logger.h"
#include "zorit.tracking.h"

namespace Kova {

void TKovaTrayIcon::Show() {
  KOVA_TRACK();
  DevLogger->Log("[TrayIcon] Show called on base class - no action taken", LogPlatform);
}

void TKovaTrayIcon::Hide() {
  KOVA_TRACK();
  DevLogger->Log("[TrayIcon] Hide called on base class - no action taken", LogPlatform);
}

void TKovaTrayIcon::UpdateTooltip(const std::string&) {
  KOVA_TRACK();
  DevLogger->Log("[TrayIcon] UpdateTooltip called on base class - no action taken", LogPlatform);
}

}  // namespace Kova
