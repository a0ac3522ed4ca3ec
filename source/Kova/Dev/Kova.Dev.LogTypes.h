#pragma once
// Records of the logger's start-up history and entry list, and the names of
// log files.
#include <cstdint>
#include <string>

#include "Kova.Platform.DateTime.h"

namespace Kova {

struct TSourceLogEntry {
  std::string Timestamp;
  std::string Message;
  uint64_t ThreadID = 0;
  int64_t SequenceNumber = 0;
};

struct TLogEntry {
  std::string Message;
  TDateTime Timestamp = 0;
  std::string AppTimestamp;
  std::string ClientIP;
  std::string Level;
  int64_t SequenceNumber = 0;
  uint64_t ThreadID = 0;
};

// "Win64".
std::string GetPlatformLogSuffix();
// "<stamp> <app> <device>-<suffix>", or "<stamp> <app>-<suffix>" without device info.
std::string BuildLogFileBaseName(const std::string& AppName, const std::string& DeviceInfo,
                                 const std::string& PlatformSuffix);

}  // namespace Kova
