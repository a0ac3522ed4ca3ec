/*
 * Maps static calls onto the kit's free routines. A crash report passes from ReportException,
 * which splits the exception into class name and message, to WriteCrashReport; the pending-report
 * calls later read or delete it. SetUniqueCrashReports belongs before InitCrashReport, which
 * prepares its target for the mode then in force.
 */
#include "zorit.sdk.h"

#include "Kova.Platform.Exception.h"
#include "zorit.breadcrumbs.h"
#include "zorit.context.h"
#include "zorit.crashreport.h"
#include "zorit.leakwatch.h"
#include "zorit.memory.h"
#include "zorit.processmemory.h"
#include "zorit.stacktrace.h"
#include "zorit.timing.h"
#include "zorit.timing.report.h"

namespace Zorit {

std::string TZorit::GetStackTrace() { return GetStackTraceText(); }

std::string TZorit::GetBreadcrumbs() { return GetBreadcrumbsText(); }

std::string TZorit::GetContextTags() { return GetContextTagsText(); }

void TZorit::ClearContext() { ClearContextTags(); }

// The Zorit:: prefix is needed wherever a member shares its routine's name: without it the member
// would be found first and call itself.
void TZorit::InitCrashReport(const std::string& APath) { Zorit::InitCrashReport(APath); }

void TZorit::ReportException(const std::string& AContext, const std::exception* AException) {
  if (!AException) return;
  // The context comes first in this method but last in WriteCrashReport. All three arguments are
  // strings, so the compiler would not notice a swap.
  WriteCrashReport(Kova::ExceptionClassName(*AException), Kova::ExceptionMessage(*AException), AContext);
}

std::string TZorit::GetCrashReportPath() { return Zorit::GetCrashReportPath(); }

// The && stops at an empty path, so the routine behind it is not asked before a path is set.
bool TZorit::HasPendingCrashReport() { return !GetCrashReportPath().empty() && Zorit::HasPendingCrashReport(); }

std::string TZorit::ReadPendingCrashReport() {
  return GetCrashReportPath().empty() ? std::string() : Zorit::ReadPendingCrashReport();
}

void TZorit::DeletePendingCrashReports() {
  // Without a path this returns quietly; it is not treated as an error.
  if (!GetCrashReportPath().empty()) Zorit::DeletePendingCrashReports();
}

void TZorit::SetReleaseInfo(const std::string& AName, const std::string& AVersion, const std::string& ABuild) {
  Zorit::SetReleaseInfo(AName, AVersion, ABuild);
}

void TZorit::SetUniqueCrashReports(bool AOn) { Zorit::SetUniqueCrashReports(AOn); }

bool TZorit::GetUniqueCrashReports() { return Zorit::GetUniqueCrashReports(); }

void TZorit::SetTimingEnabled(bool AOn) { Zorit::SetTimingEnabled(AOn); }

bool TZorit::IsTimingEnabled() { return Zorit::IsTimingEnabled(); }

bool TZorit::HasTimingData() { return Zorit::HasTimingData(); }

std::string TZorit::GetTimingTable(int32_t ATopN, uint8_t ASortKey) { return Zorit::GetTimingTable(ATopN, ASortKey); }

int64_t TZorit::GetProcessMemory() { return Zorit::GetProcessMemory(); }

int32_t TZorit::GetTrackedObjectCount() { return Zorit::GetTrackedObjectCount(); }

bool TZorit::HasLeakWarnings() { return Zorit::HasLeakWarnings(); }

std::string TZorit::GetLeakWarnings() { return Zorit::GetLeakWarnings(); }

void TZorit::SetProfilerReportPaths(const std::string& AMarkdownPath, const std::string& AJsonPath) {
  Zorit::SetProfilerReportPaths(AMarkdownPath, AJsonPath);
}

void TZorit::WriteProfilerReport() { Zorit::WriteProfilerReport(); }

}  // namespace Zorit
