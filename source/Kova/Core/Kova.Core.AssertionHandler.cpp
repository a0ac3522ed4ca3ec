/*
 * Puts a logging step into the process's chain of assertion-failure procedures. Installing swaps
 * the procedure in and keeps the old one, which each failure is then passed on to; uninstalling
 * restores it.
 */
#include "Kova.Core.AssertionHandler.h"

#include <atomic>

#include "Kova.Core.Logging.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Read by whichever thread fails an assertion.
std::atomic<TAssertErrorProc> gPreviousAssertErrorProc{nullptr};
}  // namespace

void InstallAssertionHandler() {
  KOVA_TRACK();
  // Remembering ourselves as the previous procedure would recurse forever.
  if (AssertErrorProc.load() == &LoggedAssertErrorProc) return;
  // The exchange fetches the old procedure and sets the new one in one step, so a replacement made
  // by another thread in between can't be lost.
  gPreviousAssertErrorProc = AssertErrorProc.exchange(&LoggedAssertErrorProc);
  LogText("Assertion handler installed - assertions will be logged to DevLogger", LogGeneral);
}

void UninstallAssertionHandler() {
  KOVA_TRACK();
  TAssertErrorProc expected = &LoggedAssertErrorProc;
  // Swaps only while ours is still in place; otherwise the later procedure stays, and the
  // remembered one remains available if it calls ours.
  if (!AssertErrorProc.compare_exchange_strong(expected, gPreviousAssertErrorProc.load())) return;
  LogText("Assertion handler uninstalled", LogGeneral);
}

void LoggedAssertErrorProc(const std::string& message, const std::string& fileName, int lineNumber,
                           void* errorAddress) {
  KOVA_TRACK();
  const std::string text = Format("ASSERTION FAILED: %s (%s, line %d)", message, fileName, lineNumber);
  LogText(text, LogGeneral);
  LogText(text, LogPlatform);
  if (const TAssertErrorProc previous = gPreviousAssertErrorProc) {
    previous(message, fileName, lineNumber, errorAddress);
    return;
  }
  DefaultAssertErrorProc(message, fileName, lineNumber, errorAddress);
}

}  // namespace Kova
