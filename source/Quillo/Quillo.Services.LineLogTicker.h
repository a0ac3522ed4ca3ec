#pragma once
// TLineLogTicker: a line log over another one that calls OnLine at every
// line a reader is handed (ProcessLines, ProcessLinesFrom); everything else
// passes on unchanged. A start that reads a long journal before it has
// anything to say keeps its window painted through it.
// The log it stands for belongs to the caller and outlives it.
#include <functional>
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Types.h"

namespace Quillo {

class TLineLogTicker : public Kova::TKovaObject, public Kova::IStorageLineLog {
public:
  TLineLogTicker(Kova::TKovaObject* AOwner, Kova::IStorageLineLog* ALog);

  // Empty: no call.
  std::function<void()> OnLine;

  Kova::TStorageLineSpot AppendLine(const std::string& ALine) override;
  void ProcessLines(const Kova::TTextLineHandler& AHandler, int32_t ABufferSize) override;
  bool ProcessLinesFrom(const Kova::TStorageLineSpot& ASpot, const Kova::TStorageLineVisitor& AVisit,
                        Kova::TStorageSegmentKeys& ATakenIn, const Kova::TTextLineCheck& AWhole = {}) override;
  std::string LineAt(const Kova::TStorageLineSpot& ASpot) override;
  bool TakeReadableSegments(Kova::TStorageSegmentKeys& AReadable) override;

private:
  Kova::IStorageLineLog* FLog;
};

}  // namespace Quillo
