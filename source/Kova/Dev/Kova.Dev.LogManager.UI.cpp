/*
 * Shows log texts in a memo reached through the LogMemoCalls table. Single texts are handled as a
 * batch of one: ProcessMessage calls ProcessQueuedMessages, which must stay overridden because the
 * base version calls ProcessMessage for each text.
 */
#include "Kova.Dev.LogManager.UI.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

std::atomic<const TLogMemoCalls*> LogMemoCalls{nullptr};

TUILogManager::TUILogManager(TKovaComponent* AOwner, int32_t AMaxLines) : TLogManager(AOwner), FMaxLines(AMaxLines) {
  KOVA_TRACK();
}

void TUILogManager::SetDebugMemo(TCoreObject* AMemo) {
  KOVA_TRACK();
  // Stored before the flush, which reads the member to find its target.
  FDebugMemo = AMemo;
  if (AMemo) FlushQueue();
}

void TUILogManager::ProcessMessage(const std::string& AMessage) {
  KOVA_TRACK();
  ProcessQueuedMessages({AMessage});
}

void TUILogManager::ProcessQueuedMessages(const std::vector<std::string>& AMessages) {
  KOVA_TRACK();
  TCoreObject* memo = FDebugMemo;
  const TLogMemoCalls* calls = LogMemoCalls.load();
  if (!memo || !calls || !calls->IsMemo(memo)) return;
  // The texts are copied into the lambda, but the sink is held by pointer and must still exist
  // when the update runs.
  RunOnMainThread([this, memo, AMessages] { ShowMessages(memo, AMessages); });
}

void TUILogManager::ShowMessages(TCoreObject* AMemo, const std::vector<std::string>& AMessages) const {
  KOVA_TRACK();
  const TLogMemoCalls& calls = *LogMemoCalls.load();
  std::vector<std::string> lines = SplitLines(calls.GetText(AMemo));
  lines.insert(lines.end(), AMessages.begin(), AMessages.end());
  const int32_t maxLines = FMaxLines;
  // With 98 lines shown, 5 added and a limit of 100, the 3 oldest go.
  if (maxLines > 0 && lines.size() > static_cast<size_t>(maxLines))
    lines.erase(lines.begin(), lines.end() - maxLines);
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  calls.SetText(AMemo, text);
  const int32_t length = static_cast<int32_t>(Utf8ToUtf16(calls.GetText(AMemo)).size());
  calls.SetSelection(AMemo, length, 0);
}

}  // namespace Kova
