#include "Kova.Core.Exceptions.h"

#include <atomic>
#include <cstdio>

#include "Kova.Core.Logging.h"
#include "Kova.Core.ObjectUnit.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
std::atomic<bool> gInstalled{false};
// Main thread only, like the application event they belong to.
bool gHandling = false;
TApplication::TExceptionEvent gPreviousEvent;
// Registered at start-up, read by whichever thread logs or ends.
std::atomic<TExceptionDiagnosticProc> gDiagnosticHandler{nullptr};
std::atomic<TThreadCleanupProc> gThreadCleanupHandler{nullptr};

void WriteCriticalLines(const std::exception& failure, const std::exception& original) {
  KOVA_TRACK();
  try {
    std::fprintf(stdout, "CRITICAL: Failed to log exception: %s\n", ExceptionMessage(failure).c_str());
    std::fprintf(stdout, "Original exception: %s - %s\n", ExceptionClassName(original).c_str(),
                 ExceptionMessage(original).c_str());
    std::fflush(stdout);
  } catch (...) {
    // Without a console there is nowhere left to write.
  }
}
}  // namespace

void TKovaExceptionHandler::InstallGlobalHandler() {
  KOVA_TRACK();
  if (gInstalled) return;
  LogText("Installing Kova global exception handler", LogGeneral);
  TApplication& app = TApplication::Instance();
  gPreviousEvent = app.OnException;
  app.OnException = &ApplicationExceptionHandler;
  gInstalled = true;
  gHandling = false;
  LogText("Global exception handler installed successfully", LogGeneral);
}

void TKovaExceptionHandler::UninstallGlobalHandler() {
  KOVA_TRACK();
  if (!gInstalled) return;
  LogText("Uninstalling Kova global exception handler", LogGeneral);
  TApplication::Instance().OnException = gPreviousEvent;
  gPreviousEvent = nullptr;
  gInstalled = false;
  LogText("Global exception handler uninstalled", LogGeneral);
}

void TKovaExceptionHandler::RegisterDiagnosticHandler(TExceptionDiagnosticProc AHandler) {
  KOVA_TRACK();
  gDiagnosticHandler = AHandler;
}

TExceptionDiagnosticProc TKovaExceptionHandler::DiagnosticHandler() {
  KOVA_TRACK();
  return gDiagnosticHandler;
}

void TKovaExceptionHandler::RegisterThreadCleanupHandler(TThreadCleanupProc AHandler) {
  KOVA_TRACK();
  gThreadCleanupHandler = AHandler;
}

void TKovaExceptionHandler::NotifyThreadTerminating() {
  KOVA_TRACK();
  const TThreadCleanupProc handler = gThreadCleanupHandler;
  if (!handler) return;
  try {
    handler();
  } catch (...) {
    // A failing clean-up must never keep a thread from ending.
  }
}

// The raise address of a C++ exception is not known, so the block has no
// "Exception Address" line.
void TKovaExceptionHandler::LogException(const std::string& Context, const std::exception& E,
                                         const std::string& ExtraInfo) {
  KOVA_TRACK();
  try {
    const bool on = LogExceptionReports;
    LogText("", on);
    LogText("================== EXCEPTION CAUGHT ==================", on);
    LogText(Format("EXCEPTION in %s", Context), on);
    LogText(Format("Exception Class: %s", ExceptionClassName(E)), on);
    LogText(Format("Message: %s", ExceptionMessage(E)), on);
    if (!ExtraInfo.empty()) LogText(Format("Extra Info: %s", ExtraInfo), on);
    if (const TExceptionDiagnosticProc handler = gDiagnosticHandler) {
      try {
        handler(Context, E);
      } catch (...) {
        // The diagnostics are a bonus; the block goes on without them.
      }
    }
    LogText("======================================================", on);
    LogText("", on);
  } catch (...) {
    WriteCriticalLines(CurrentException(), E);
  }
}

bool TKovaExceptionHandler::IsInstalled() {
  KOVA_TRACK();
  return gInstalled;
}

void TKovaExceptionHandler::ApplicationExceptionHandler(TCoreObject* Sender, const std::exception& E) {
  KOVA_TRACK();
  if (gHandling) {
    // Raised while an earlier one is being handled (say, from its dialog):
    // no second banner, dialog or crash report.
    if (const TApplication::TExceptionEvent previous = gPreviousEvent) previous(Sender, E);
    return;
  }
  gHandling = true;
  TScopeGuard endHandling([] { gHandling = false; });
  HandleApplicationException(Sender, E);
}

void TKovaExceptionHandler::HandleApplicationException(TCoreObject* Sender, const std::exception& E) {
  KOVA_TRACK();
  const std::string context =
      Sender ? Format("Global handler (Sender: %s)", Sender->ClassName()) : std::string("Global handler (Sender: nil)");
  // Logging first runs the diagnostic handler, so the crash report exists
  // before the user sees anything.
  LogException(context, E);
  try {
    TApplication::Instance().ShowMessage("Exception\r\n\r\n" + ExceptionClassName(E) + ": " + ExceptionMessage(E));
  } catch (...) {
    const std::exception& failure = CurrentException();
    LogText("Exception showing global exception dialog: " + ExceptionClassName(failure) + ": " +
                       ExceptionMessage(failure),
                   LogExceptionReports);
  }
  if (const TApplication::TExceptionEvent previous = gPreviousEvent) previous(Sender, E);
}

void FinalizeExceptionsUnit() {
  KOVA_TRACK();
  if (TKovaExceptionHandler::IsInstalled()) TKovaExceptionHandler::UninstallGlobalHandler();
}

}  // namespace Kova
