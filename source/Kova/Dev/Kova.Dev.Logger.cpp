/*
 * Passes log text to one replaceable output procedure and drops it while none is set. LogException
 * and LogStateChange build their lines and hand them to Log. InitializeLoggerUnit creates the
 * global DevLogger and points LogTextProc at it, so text from code that knows only that hook
 * arrives here too; FinalizeLoggerUnit flushes the sinks that exist.
 */
#include "Kova.Dev.Logger.h"

#include "Kova.Dev.LogManager.Local.h"
#include "Kova.Dev.LogManager.UI.h"
#include "Kova.Platform.Strings.h"

namespace Kova {

// Both hooks may be null; LogStateChange then leaves out the control walk.
std::atomic<TControlTreeLogger> ControlTreeLogger{nullptr};
std::atomic<TControlTest> AsKovaControl{nullptr};

// Null until InitializeLoggerUnit has run.
TDevLogger* DevLogger = nullptr;
std::atomic<TLogOutputProc> LogOutput{nullptr};

// The facade's own operations report nothing to the tracking hooks.

TDevLogger::TDevLogger(TKovaObject* AOwner) : TKovaComponent(AOwner, TOwnerlessKey()) { EnableSystemLogging(""); }

void TDevLogger::BeforeDestruction() {
  DisableLocalFileLogging();
  DisableUILogging();
  DisableSystemLogging();
  DisableRemoteLogging();
  TKovaComponent::BeforeDestruction();
}

// A manager that is not set is skipped; the others write their waiting texts on the calling thread
// or pass them on from it.
void TDevLogger::FlushPendingLogs() {
  if (UILogManager) UILogManager->FlushQueue();
  if (LocalLogManager) LocalLogManager->FlushQueue();
  if (RemoteLogManager) RemoteLogManager->FlushQueue();
}

void TDevLogger::Log(std::string_view AText, bool) {
  // The pointer is loaded once, so the test and the call see the same value, and acquire makes
  // visible what was written before its release store. The text is only a view: a receiver that
  // keeps it must copy it, as TLogCapture does.
  if (const TLogOutputProc output = LogOutput.load(std::memory_order_acquire)) output(AText);
}

void TDevLogger::LogRect(std::string_view, KovaPoints, KovaPoints, KovaPoints, KovaPoints, bool) {}

// The switch is tested before any formatting. E may be null, and the line then carries the message
// alone.
void TDevLogger::LogException(std::string_view Msg, const std::exception* E, bool LogThis) {
  if (!LogThis) return;
  const std::string msg(Msg);
  if (E)
    Log(Format("ERROR: %s - %s: %s", msg, ExceptionClassName(*E), ExceptionMessage(*E)), LogThis);
  else
    Log(Format("ERROR: %s", msg), LogThis);
}

void TDevLogger::LogNativeHierarchy(std::string_view, bool) {}

// The context line is logged in every case. The tree part needs IncludeControlTree, a root and a
// hook that recognises the root as a control; heading and closing rule appear even when no walker
// is set.
void TDevLogger::LogStateChange(std::string_view Context, std::string_view Details, TCoreObject* RootControl,
                                bool IncludeControlTree) {
  const std::string context(Context);
  Log(Details.empty() ? context : Format("%s - %s", context, std::string(Details)), LogGeneral);
  if (!IncludeControlTree || !RootControl) return;
  const TControlTest asControl = AsKovaControl.load();
  TKovaControl* control = asControl ? asControl(RootControl) : nullptr;
  if (!control) return;
  Log(Format("=== Control positions after %s ===", context), LogGeneral);
  if (const TControlTreeLogger walk = ControlTreeLogger.load()) walk(control, 0);
  Log(std::string(46, '='), LogGeneral);
}

void TDevLogger::LogMethodEntry(std::string_view, bool) {}
void TDevLogger::LogMethodExit(std::string_view, bool) {}

std::vector<TLogEntry> TDevLogger::GetLogEntries() const { return {}; }
std::string TDevLogger::GetCompleteLog() const { return {}; }
void TDevLogger::EnableLocalFileLogging(TCoreObject*) {}
void TDevLogger::DisableLocalFileLogging() {}
bool TDevLogger::IsLocalFileLoggingEnabled() const { return false; }
void TDevLogger::DisableUILogging() {}
void TDevLogger::SetDebugMemoMaxLines(int) {}
void TDevLogger::EnableSystemLogging(std::string_view) {}
void TDevLogger::DisableSystemLogging() {}
void TDevLogger::DisableRemoteLogging() {}
bool TDevLogger::IsRemoteLoggingEnabled() const { return false; }
bool TDevLogger::IsRemoteConnected() const { return false; }
void TDevLogger::SetRemoteAppName(std::string_view) {}
std::string TDevLogger::LocalLogFileName() const { return {}; }
std::string TDevLogger::LocalLogFilePath() const { return {}; }
std::string TDevLogger::RemoteServerIP() const { return {}; }
int TDevLogger::RemoteServerPort() const { return 0; }
// Without a UI manager the memo is not remembered, so it must be set again once one exists.
void TDevLogger::SetDebugMemo(TCoreObject* AMemo) {
  if (UILogManager) UILogManager->SetDebugMemo(AMemo);
}

void InitializeLoggerUnit() {
  // A repeated call keeps the existing logger and its hooks.
  if (DevLogger) return;
  DevLogger = New<TDevLogger>(nullptr);
  LogExceptionReports = true;
  LogRuntime = true;
  // Installed after DevLogger is set, because the lambda uses that pointer without a null test.
  LogTextProc = [](std::string_view AText, bool LogThis) { DevLogger->Log(AText, LogThis); };
}

// Flushes but does not free: DevLogger and LogTextProc stay set, so later texts still reach Log.
void FinalizeLoggerUnit() {
  if (DevLogger) DevLogger->FlushPendingLogs();
}

}  // namespace Kova
