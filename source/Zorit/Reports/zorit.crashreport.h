#pragma once
// The crash report: one JSON document per reported exception, on one line,
// UTF-8 without byte-order mark, written whole through the storage layer (a
// failed write leaves every earlier report as it was and raises to the
// caller). Members in order: "timestamp", "exception_class", "message",
// "context", "release_name", "release_version", "release_build", "platform",
// "os_version", "device", "context_tags", "breadcrumbs", "stacktrace"; the
// optional ones are left out when their text is empty.
// Fixed mode: one file at the configured path, replaced by each report; an
// empty file means no report. Unique mode: one new file per report in the
// path's folder, named by the UTC time, "-" and the path's file name; a second
// report within the same millisecond gets "-2", "-3" ... before that name.
// A path without a folder puts the reports in the application-support folder.
// Writes are serialised by one lock; the texts of a report are those of the
// writing thread, its stack and breadcrumbs as they stood when the write
// began. The folder and file objects belong to the storage's file system:
// after the storage goes, InitCrashReport must run again before any other
// operation.
#include <string>
#include <vector>

namespace Zorit {

// Sets the path, forgets the earlier folder and file objects and prepares the
// folder (and, in fixed mode, the empty file). Raises when they cannot be made.
void InitCrashReport(const std::string& APath);
std::string GetCrashReportPath();
void SetReleaseInfo(const std::string& AName, const std::string& AVersion, const std::string& ABuild);
// Set before InitCrashReport.
void SetUniqueCrashReports(bool AOn);
bool GetUniqueCrashReports();
// Writes nothing without a path.
void WriteCrashReport(const std::string& AExceptionClass, const std::string& AMessage, const std::string& AContext);
// A report file of more than 0 bytes exists.
bool HasPendingCrashReport();
// The text of the fixed file, or of the newest non-empty report (by
// modification time); empty when there is none.
std::string ReadPendingCrashReport();
// Fixed mode: the file. Unique mode: every report file, empty ones too.
void DeletePendingCrashReports();

// The texts of one report.
struct TCrashReportTexts {
  std::string Timestamp;
  std::string ExceptionClass;
  std::string Message;
  std::string Context;
  std::string ReleaseName;
  std::string ReleaseVersion;
  std::string ReleaseBuild;
  std::string Platform;
  std::string OSVersion;
  std::string Device;
  std::string ContextTags;
  std::string Breadcrumbs;
  std::string StackTrace;
};
std::string BuildCrashReportJson(const TCrashReportTexts& ATexts);

// A JSON string's content: backspace, tab, line feed, form feed and carriage
// return as \b \t \n \f \r, the quote and the backslash after a backslash,
// every other character below 32 as \u00XX; the rest unchanged.
std::string JsonEscape(const std::string& AText);

}  // namespace Zorit
