/*
 * Forwards each call to the wrapped log. For the two reading calls it puts a lambda of its own
 * before the reader's handler, which calls OnLine and then hands the line on unchanged.
 */
#include "Quillo.Services.LineLogTicker.h"

#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

TLineLogTicker::TLineLogTicker(TKovaObject* AOwner, IStorageLineLog* ALog) : TKovaObject(AOwner), FLog(ALog) {
  KOVA_TRACK();
}

TStorageLineSpot TLineLogTicker::AppendLine(const std::string& ALine) {
  KOVA_TRACK();
  return FLog->AppendLine(ALine);
}

void TLineLogTicker::ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) {
  KOVA_TRACK();
  FLog->ProcessLines(
      [&](const std::string& ALine, int32_t ALineNumber) {
        // Runs before the handler, so the call is made even for a line whose handling throws.
        // OnLine is tested at each line and may be set or emptied after construction.
        if (OnLine) OnLine();
        AHandler(ALine, ALineNumber);
      },
      ABufferSize);
}

bool TLineLogTicker::ProcessLinesFrom(const TStorageLineSpot& ASpot, const TStorageLineVisitor& AVisit,
                                      TStorageSegmentKeys& ATakenIn, const TTextLineCheck& AWhole) {
  KOVA_TRACK();
  return FLog->ProcessLinesFrom(
      ASpot,
      [&](const std::string& ALine, const TStorageLineSpot& ALineSpot) {
        if (OnLine) OnLine();
        AVisit(ALine, ALineSpot);
      },
      ATakenIn, AWhole);
}

std::string TLineLogTicker::LineAt(const TStorageLineSpot& ASpot) {
  KOVA_TRACK();
  return FLog->LineAt(ASpot);
}

bool TLineLogTicker::TakeReadableSegments(TStorageSegmentKeys& AReadable) {
  KOVA_TRACK();
  return FLog->TakeReadableSegments(AReadable);
}

}  // namespace Quillo
