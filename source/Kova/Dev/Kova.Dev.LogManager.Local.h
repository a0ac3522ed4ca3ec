#pragma once
// TLocalLogManager: the log sink that appends each text and CR LF (UTF-8, no
// byte-order mark) to a file in a log folder, and moves to a new file when
// the UTC date changes or the file reaches MaxFileSizeMB MiB.
//  - The first file has the name given at creation and is meant for the UTC
//    date of that moment; an existing file is appended to and its size counts
//    towards the limit. Later files are named "<UTC stamp> <app>
//    [<device> ]-<platform suffix>.log" (BuildLogFileBaseName).
//  - The date check runs before each write, the size check after it: a file
//    may exceed the limit by its last text. A limit of 0 or less never rolls
//    over by size. The old file closes only once the new one is open; a
//    failed rollover is reported and writing goes on in the old file.
//  - A failed write is reported, the file is closed and opened again, and the
//    write error raised; a failed open is reported and raised, and leaves no
//    file, after which every text only reports "Log file stream is not open".
//    Reports go to OnError when it is set; otherwise failures are silent.
//  - The system is asked to put the file on disk after every tenth write, so
//    a crash may lose up to nine lines.
// The sink takes no lock of its own: direct ProcessMessage calls must be
// serialised by the caller.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Kova.Dev.LogManager.h"
#include "Kova.Platform.Files.h"

namespace Kova {

// How the sink reaches its folder, a smart folder of the storage layer above;
// the runtime's unit points LogFileCalls at the storage's.
struct TLogFileCalls {
  // The named file of the folder, opened for appending at its end (created
  // when missing, the folder made on first use); APath receives its path.
  std::unique_ptr<TStream> (*OpenForAppend)(TCoreObject* AFolder, const std::string& AFileName, std::string& APath);
  // Has the system put what the stream wrote on disk.
  void (*FlushToDisk)(TStream* AStream);
};
extern std::atomic<const TLogFileCalls*> LogFileCalls;

using TLocalErrorCallback = std::function<void(const std::string& AError)>;

class TLocalLogManager : public TLogManager {
public:
  // ALogFolder: a TSmartFolder, not owned. The file is opened as the sink is
  // made; a failure raises and no sink is made.
  TLocalLogManager(TKovaComponent* AOwner, TCoreObject* ALogFolder, const std::string& AFileName,
                   const std::string& AAppName, const std::string& ADeviceInfo, const std::string& APlatformSuffix,
                   int32_t AFileSizeInMB);

  void ProcessMessage(const std::string& AMessage) override;

  TLocalErrorCallback OnError;
  const std::string& FileName() const { return FFileName; }
  const std::string& FilePath() const { return FFilePath; }
  int32_t MaxFileSizeMB() const { return FFileSizeInMB; }
  void MaxFileSizeMB(int32_t value) { FFileSizeInMB = value; }

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

private:
  static constexpr int64_t BytesPerMB = 1048576;
  static constexpr int32_t WritesPerFlush = 10;

  void OpenLogFile();
  void CloseLogFile();
  void FlushIfNeeded();
  std::string BuildLogFileName() const;
  void RolloverLogFile();
  void CheckDateRollover();
  void CheckSizeRollover();
  void ReportError(const std::string& AError) const;
  static const TLogFileCalls& FileCalls();

  TCoreObject* FLogFolder;
  std::string FFileName;
  std::string FFilePath;
  int32_t FFileSizeInMB;
  std::unique_ptr<TStream> FAppendStream;
  int32_t FWriteCount = 0;
  int64_t FBytesWritten = 0;
  std::string FCurrentDateZulu;
  std::string FAppName;
  std::string FDeviceInfo;
  std::string FPlatformSuffix;
};

}  // namespace Kova
