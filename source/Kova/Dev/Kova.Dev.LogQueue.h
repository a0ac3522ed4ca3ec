#pragma once
// TLogMessageQueue: the log texts a log manager has gathered and not yet
// written, oldest first, for any number of threads. Add puts a text at the
// end; a full queue (MaxSize texts) lets its oldest text go to make room, so
// the newest are kept. GetAndClear takes every waiting text and empties the
// queue in one step. The lock guards only the list and is never held while a
// text is written.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"

namespace Kova {

class TLogMessageQueue : public TKovaComponent {
public:
  TLogMessageQueue(TKovaComponent* AOwner, int32_t AMaxSize);

  void Add(const std::string& AMessage);
  std::vector<std::string> GetAndClear();

  int32_t MaxSize() const { return FMaxSize; }
  // Takes effect at the next Add.
  void MaxSize(int32_t value) { FMaxSize = value; }
  int32_t Count() const;

private:
  std::deque<std::string> FMessages;
  mutable std::mutex FLock;
  std::atomic<int32_t> FMaxSize;
};

}  // namespace Kova
