#pragma once
// TKovaExceptionHandler: the one place where caught and unhandled exceptions
// end up. LogException writes a fixed block of lines to the logger and calls
// the diagnostic handler (which writes the crash report); it lets no exception
// out. InstallGlobalHandler takes over TApplication::OnException and calls the
// event it replaced after its own work; UninstallGlobalHandler puts that event
// back. Two single hook slots: the diagnostic handler, run on the thread that
// logs, and the thread clean-up handler, run by each ending pool thread.
// Install, uninstall and registration happen on the main thread at start-up.
#include <exception>
#include <string>

namespace Kova {

class TCoreObject;

using TExceptionDiagnosticProc = void (*)(const std::string& AContext, const std::exception& AException);
using TThreadCleanupProc = void (*)();

class TKovaExceptionHandler {
public:
  TKovaExceptionHandler() = delete;

  // Does nothing when already installed.
  static void InstallGlobalHandler();
  // Does nothing when not installed.
  static void UninstallGlobalHandler();
  // One slot each: a new handler replaces the old one, nullptr clears it.
  static void RegisterDiagnosticHandler(TExceptionDiagnosticProc AHandler);
  static void RegisterThreadCleanupHandler(TThreadCleanupProc AHandler);
  // The registered diagnostic handler, or nullptr.
  static TExceptionDiagnosticProc DiagnosticHandler();
  // Runs the clean-up handler on the calling thread; swallows what it raises.
  static void NotifyThreadTerminating();
  static void LogException(const std::string& Context, const std::exception& E, const std::string& ExtraInfo = "");
  static bool IsInstalled();

private:
  static void ApplicationExceptionHandler(TCoreObject* Sender, const std::exception& E);
  static void HandleApplicationException(TCoreObject* Sender, const std::exception& E);
};

// Unit end: uninstalls the global handler if it is still installed.
void FinalizeExceptionsUnit();

}  // namespace Kova
