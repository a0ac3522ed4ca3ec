#pragma once
// An event log that hands every call on to another and says how it was read:
// whole (every line, by ProcessLines), replayed with no spot (every line
// again), and the segments a replay from a spot was told were taken in. Its
// appends fail while Fail is set, as on a full disk.
#include <cstdint>
#include <string>

#include "Kova.Platform.Files.h"
#include "Kova.Storage.Types.h"

namespace Kova::Testing {

class TWatchedLineLog : public IStorageLineLog {
public:
  explicit TWatchedLineLog(IStorageLineLog& ALog) : FLog(ALog) {}

  TStorageLineSpot AppendLine(const std::string& ALine) override {
    if (Fail) throw EInOutError("disk full");
    return FLog.AppendLine(ALine);
  }
  void ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) override {
    ++WholeReads;
    FLog.ProcessLines(AHandler, ABufferSize);
  }
  bool ProcessLinesFrom(const TStorageLineSpot& ASpot, const TStorageLineVisitor& AVisit,
                        TStorageSegmentKeys& ATakenIn, const TTextLineCheck& AWhole) override {
    if (ASpot.File.empty()) ++ReplaysWithoutSpot;
    GivenTakenIn = ATakenIn;
    return FLog.ProcessLinesFrom(ASpot, AVisit, ATakenIn, AWhole);
  }
  std::string LineAt(const TStorageLineSpot& ASpot) override { return FLog.LineAt(ASpot); }
  bool TakeReadableSegments(TStorageSegmentKeys& AReadable) override { return FLog.TakeReadableSegments(AReadable); }

  IStorageLineLog& Log() const { return FLog; }

  bool Fail = false;
  int32_t WholeReads = 0;
  int32_t ReplaysWithoutSpot = 0;
  TStorageSegmentKeys GivenTakenIn;

private:
  IStorageLineLog& FLog;
};

}  // namespace Kova::Testing
