/*
 * Appends log lines to a file reached through the LogFileCalls table, which must be set before a
 * sink is created because AfterConstruction opens the first file. ProcessMessage then drives the
 * date check, the write, the periodic flush and the size check. These steps share FAppendStream,
 * where null means no open file, and the byte and write counters, which a rollover sets back to
 * zero.
 */
#include "Kova.Dev.LogManager.Local.h"

#include <utility>

#include "Kova.Core.Types.h"
#include "Kova.Dev.DateText.h"
#include "Kova.Dev.LogTypes.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"

namespace Kova {

// The local sink's operations report nothing to the tracking hooks.

std::atomic<const TLogFileCalls*> LogFileCalls{nullptr};

TLocalLogManager::TLocalLogManager(TKovaComponent* AOwner, TCoreObject* ALogFolder, const std::string& AFileName,
                                   const std::string& AAppName, const std::string& ADeviceInfo,
                                   const std::string& APlatformSuffix, int32_t AFileSizeInMB)
    : TLogManager(AOwner),
      FLogFolder(ALogFolder),
      FFileName(AFileName),
      FFileSizeInMB(AFileSizeInMB),
      FCurrentDateZulu(GetCurrentDateZulu()),
      FAppName(AAppName),
      FDeviceInfo(ADeviceInfo),
      FPlatformSuffix(APlatformSuffix) {}

void TLocalLogManager::AfterConstruction() {
  TLogManager::AfterConstruction();
  OpenLogFile();
}

// Throws when the table is not set, so callers can use the result without a null test.
const TLogFileCalls& TLocalLogManager::FileCalls() {
  const TLogFileCalls* calls = LogFileCalls.load();
  if (!calls) throw EKovaException("The log folder's file calls are not set");
  return *calls;
}

void TLocalLogManager::ReportError(const std::string& AError) const {
  if (OnError) OnError(AError);
}

void TLocalLogManager::OpenLogFile() {
  try {
    FAppendStream = FileCalls().OpenForAppend(FLogFolder, FFileName, FFilePath);
  } catch (const std::exception& e) {
    ReportError("Failed to open log file: " + ExceptionMessage(e));
    throw;
  }
  // The stream stands at its end after opening, so its position is the size the file already had.
  FBytesWritten = FAppendStream->Position();
}

void TLocalLogManager::CloseLogFile() {
  // The move leaves the member null first; the stream itself is destroyed on leaving the scope.
  std::unique_ptr<TStream> stream = std::move(FAppendStream);
}

void TLocalLogManager::FlushIfNeeded() {
  if (++FWriteCount < WritesPerFlush) return;
  // Reset before the flush, so a flush that throws is not tried again until ten more writes.
  FWriteCount = 0;
  FileCalls().FlushToDisk(FAppendStream.get());
}

std::string TLocalLogManager::BuildLogFileName() const {
  return BuildLogFileBaseName(FAppName, FDeviceInfo, FPlatformSuffix) + ".log";
}

void TLocalLogManager::RolloverLogFile() {
  const std::string oldName = FFileName;
  try {
    const std::string newName = BuildLogFileName();
    // The new path and stream go to locals first, so a failed open leaves the members describing
    // the old file.
    std::string newPath;
    std::unique_ptr<TStream> newStream = FileCalls().OpenForAppend(FLogFolder, newName, newPath);
    // The old file closes only now that the new one is open.
    std::unique_ptr<TStream> oldStream = std::exchange(FAppendStream, std::move(newStream));
    FFileName = newName;
    FFilePath = newPath;
    FBytesWritten = 0;
    FWriteCount = 0;
  } catch (const std::exception& e) {
    ReportError(Format("Failed to rollover from %s: %s", oldName, ExceptionMessage(e)));
  }
}

void TLocalLogManager::CheckDateRollover() {
  std::string today = GetCurrentDateZulu();
  if (today == FCurrentDateZulu) return;
  // Stored before the rollover, so a failed one is not repeated by this check until the date
  // changes again.
  FCurrentDateZulu = std::move(today);
  RolloverLogFile();
}

void TLocalLogManager::CheckSizeRollover() {
  // BytesPerMB makes the product 64-bit, so limits of 2048 and more do not overflow. After a
  // failed rollover the byte count stays over the limit and the next write tries again.
  if (FFileSizeInMB > 0 && FBytesWritten >= FFileSizeInMB * BytesPerMB) RolloverLogFile();
}

void TLocalLogManager::ProcessMessage(const std::string& AMessage) {
  if (!FAppendStream) {
    ReportError("Log file stream is not open");
    return;
  }
  CheckDateRollover();
  try {
    const std::string line = AMessage + "\r\n";
    FAppendStream->Write(line);
    FBytesWritten += static_cast<int64_t>(line.size());
    FlushIfNeeded();
  } catch (const std::exception& e) {
    ReportError(Format("TLocalLogManager error writing to %s: %s", FFileName, ExceptionMessage(e)));
    CloseLogFile();
    // Reopens under the same name for later texts; the failed text is not written again. If the
    // open throws too, that exception leaves instead of the write error.
    OpenLogFile();
    throw;
  }
  CheckSizeRollover();
}

void TLocalLogManager::BeforeDestruction() {
  CloseLogFile();
  TLogManager::BeforeDestruction();
}

}  // namespace Kova
