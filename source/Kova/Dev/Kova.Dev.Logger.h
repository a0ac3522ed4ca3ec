#pragma once
// TDevLogger: the one logging entry point. Callers format a text and pass it
// with the switch of their topic (the switches are in Kova.Core.Logging, so
// that Core's units, below the logger, reach it through LogText); Log hands
// every text to LogOutput, which the program leaves empty, so the system
// produces no log output. LogException and
// LogStateChange build their texts before handing them to Log. Test builds
// compile in a capture seam (TLogCapture) that records what would have been
// logged.
// The facade holds a reference to each log sink (none is made here, so they
// stay empty): FlushPendingLogs flushes the queues of the on-screen, the
// local and the remote sink, in that order, and leaves the system sink's;
// SetDebugMemo hands the memo to the on-screen sink.
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Core.Logging.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.LogTypes.h"

namespace Kova {

class TKovaControl;
class TLocalLogManager;
class TLogManager;
class TSystemLogManager;
class TUILogManager;

// Native-window diagnostics of the platform; the facade only holds one.
class IPlatformDebugger {
public:
  virtual ~IPlatformDebugger() = default;
  virtual void LogNativeHierarchy(const std::string& ATitle) = 0;
  virtual void LogTouchEventDiagnostics(TCoreObject* Control) = 0;
  virtual void LogPlatformSpecificInfo() = 0;
};

using TLogEvent = std::function<void(const std::string& text)>;

// Walks a control tree for LogStateChange; the view foundation installs it.
using TControlTreeLogger = void (*)(TKovaControl* root, int indentLevel);
extern std::atomic<TControlTreeLogger> ControlTreeLogger;
// Whether an object is a TKovaControl; the view foundation installs it.
using TControlTest = TKovaControl* (*)(TCoreObject* object);
extern std::atomic<TControlTest> AsKovaControl;

class TDevLogger : public TKovaComponent {
public:
  explicit TDevLogger(TKovaObject* AOwner);

  void FlushPendingLogs();
  void Log(std::string_view AText, bool LogThis);
  void LogRect(std::string_view AText, KovaPoints X, KovaPoints Y, KovaPoints Width, KovaPoints Height, bool LogThis);
  // "ERROR: %s - %s: %s", or "ERROR: %s" without an exception; nothing when LogThis is false.
  void LogException(std::string_view Msg, const std::exception* E, bool LogThis);
  void LogNativeHierarchy(std::string_view ATitle, bool LogThis);
  void LogStateChange(std::string_view Context, std::string_view Details, TCoreObject* RootControl,
                      bool IncludeControlTree);
  void LogMethodEntry(std::string_view AMethodName, bool LogThis);
  void LogMethodExit(std::string_view AMethodName, bool LogThis);

  std::vector<TLogEntry> GetLogEntries() const;
  std::string GetCompleteLog() const;
  void EnableLocalFileLogging(TCoreObject* ALogFolder);
  void DisableLocalFileLogging();
  bool IsLocalFileLoggingEnabled() const;
  void DisableUILogging();
  void SetDebugMemoMaxLines(int AMaxLines);
  void EnableSystemLogging(std::string_view AAppName);
  void DisableSystemLogging();
  void DisableRemoteLogging();
  bool IsRemoteLoggingEnabled() const;
  bool IsRemoteConnected() const;
  void SetRemoteAppName(std::string_view AAppName);

  std::string LocalLogFileName() const;
  std::string LocalLogFilePath() const;
  std::string RemoteServerIP() const;
  int RemoteServerPort() const;
  void SetDebugMemo(TCoreObject* AMemo);

  TLogEvent OnLog;
  std::shared_ptr<IPlatformDebugger> PlatformDebugger;
  // The sinks, not owned. The remote sink lives in the network layer above
  // and is held by its base.
  TLocalLogManager* LocalLogManager = nullptr;
  TLogManager* RemoteLogManager = nullptr;
  TUILogManager* UILogManager = nullptr;
  TSystemLogManager* SystemLogManager = nullptr;

protected:
  void BeforeDestruction() override;

private:
  int FIndentLevel = 0;
};

// The process-wide logger, made at unit start and never freed.
extern TDevLogger* DevLogger;

// Unit start makes the logger and points Core's LogTextProc at it; unit end
// flushes it. The program hands LoggerUnit to InitializeUnits.
void InitializeLoggerUnit();
void FinalizeLoggerUnit();
inline constexpr TUnit LoggerUnit{&InitializeLoggerUnit, &FinalizeLoggerUnit};

// Where Log hands each text: empty in the program, so texts go nowhere; the
// test build's TLogCapture points it at itself.
using TLogOutputProc = void (*)(std::string_view AText);
extern std::atomic<TLogOutputProc> LogOutput;

#ifdef KOVA_TESTING
// Records every text passed to Log, from any thread, while it exists.
class TLogCapture {
public:
  TLogCapture();
  ~TLogCapture();
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view fragment) const;
  void Record(std::string_view text);

private:
  mutable std::mutex FLock;
  std::vector<std::string> FLines;
};
#endif

}  // namespace Kova
