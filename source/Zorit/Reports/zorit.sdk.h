#pragma once
// TZorit: the one entry point of the diagnostics kit for the rest of the
// program. Class-level operations only, no state of its own; each forwards to
// one routine of the kit, the crash-report queries with a guard: before a
// crash-report path is set they answer False or empty and delete nothing.
// Exceptions of the routines pass unchanged. The per-thread texts and
// ClearContext concern the calling thread only.
#include <cstdint>
#include <exception>
#include <string>

namespace Zorit {

class TZorit {
public:
  TZorit() = delete;

  static std::string GetStackTrace();
  static std::string GetBreadcrumbs();
  static std::string GetContextTags();
  static void ClearContext();

  static void InitCrashReport(const std::string& APath);
  // Nothing for a nil exception; otherwise one report with the exception's
  // class name, its message and the context.
  static void ReportException(const std::string& AContext, const std::exception* AException);
  static std::string GetCrashReportPath();
  static bool HasPendingCrashReport();
  static std::string ReadPendingCrashReport();
  static void DeletePendingCrashReports();
  static void SetReleaseInfo(const std::string& AName, const std::string& AVersion, const std::string& ABuild);
  static void SetUniqueCrashReports(bool AOn);
  static bool GetUniqueCrashReports();

  static void SetTimingEnabled(bool AOn);
  static bool IsTimingEnabled();
  static bool HasTimingData();
  // Sort key: 0 exclusive, 1 inclusive, 2 calls, 3 max.
  static std::string GetTimingTable(int32_t ATopN, uint8_t ASortKey);

  static int64_t GetProcessMemory();
  static int32_t GetTrackedObjectCount();
  static bool HasLeakWarnings();
  static std::string GetLeakWarnings();

  static void SetProfilerReportPaths(const std::string& AMarkdownPath, const std::string& AJsonPath);
  static void WriteProfilerReport();
};

}  // namespace Zorit
