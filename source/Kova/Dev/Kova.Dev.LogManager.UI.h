#pragma once
// TUILogManager: the log sink that shows the log in an on-screen memo,
// keeping at most MaxLines lines (0 or less: all).
//  - Each text handed over alone, and each flushed batch, makes one update of
//    the memo, queued to the main thread (run at once when already there):
//    the texts are added as lines after the memo's lines, each one whole even
//    if it holds line breaks; the oldest lines beyond MaxLines go; every line
//    ends in CR LF; the caret goes to the end, which scrolls the newest line
//    into view.
//  - Texts handed over while no memo is set, or while the object set is no
//    memo, are dropped; setting a memo flushes the queue, so that what was
//    gathered before it existed shows at once.
//  - The memo is not owned and must outlive the updates queued for it:
//    setting another memo stops new updates, not queued ones.
// Any thread may hand texts over; the memo is touched on the main thread only.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Dev.LogManager.h"

namespace Kova {

// What the sink uses of a memo, a control of the view layer above; the
// runtime's unit points LogMemoCalls at the memo's. IsMemo may be asked on
// any thread, the others are made on the main thread only.
struct TLogMemoCalls {
  bool (*IsMemo)(TCoreObject* AObject);
  // The whole text with its line breaks.
  std::string (*GetText)(TCoreObject* AMemo);
  void (*SetText)(TCoreObject* AMemo, const std::string& AText);
  // Start and length in UTF-16 units.
  void (*SetSelection)(TCoreObject* AMemo, int32_t AStart, int32_t ALength);
};
extern std::atomic<const TLogMemoCalls*> LogMemoCalls;

class TUILogManager : public TLogManager {
public:
  TUILogManager(TKovaComponent* AOwner, int32_t AMaxLines);

  void SetDebugMemo(TCoreObject* AMemo);
  int32_t MaxLines() const { return FMaxLines; }
  void MaxLines(int32_t value) { FMaxLines = value; }

  void ProcessMessage(const std::string& AMessage) override;
  void ProcessQueuedMessages(const std::vector<std::string>& AMessages) override;

private:
  void ShowMessages(TCoreObject* AMemo, const std::vector<std::string>& AMessages) const;

  std::atomic<TCoreObject*> FDebugMemo{nullptr};
  std::atomic<int32_t> FMaxLines;
};

}  // namespace Kova
