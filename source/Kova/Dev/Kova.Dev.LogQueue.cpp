/*
 * Keeps waiting texts in a deque under one lock, dropping from the front when full and handing
 * over everything as one batch.
 */
#include "Kova.Dev.LogQueue.h"

#include <algorithm>
#include <iterator>

namespace Kova {

// The queue's operations report nothing to the tracking hooks.

TLogMessageQueue::TLogMessageQueue(TKovaComponent* AOwner, int32_t AMaxSize)
    : TKovaComponent(AOwner), FMaxSize(AMaxSize) {}

void TLogMessageQueue::Add(const std::string& AMessage) {
  std::lock_guard<std::mutex> lock(FLock);
  FMessages.push_back(AMessage);
  // A negative limit would become a huge unsigned number, so it counts as 0, where even the text
  // just added is dropped.
  const size_t maxSize = static_cast<size_t>(std::max<int32_t>(FMaxSize, 0));
  while (FMessages.size() > maxSize) FMessages.pop_front();
}

std::vector<std::string> TLogMessageQueue::GetAndClear() {
  std::lock_guard<std::mutex> lock(FLock);
  std::vector<std::string> batch(std::make_move_iterator(FMessages.begin()), std::make_move_iterator(FMessages.end()));
  // Moving took the contents only; the emptied strings are still elements.
  FMessages.clear();
  return batch;
}

int32_t TLogMessageQueue::Count() const {
  std::lock_guard<std::mutex> lock(FLock);
  return static_cast<int32_t>(FMessages.size());
}

}  // namespace Kova
