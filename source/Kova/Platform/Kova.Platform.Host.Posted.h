#pragma once
// The FIFO of procedures posted to the main thread, shared by both hosts. It
// hands them out one at a time, so that procedures posted meanwhile (by those
// running, or while one of them holds a modal loop open) still run in order.
#include <deque>
#include <mutex>

#include "Kova.Platform.Host.h"

namespace Kova {

class TPostedProcedures {
public:
  void Push(TApplication::TProcedure proc) {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back(std::move(proc));
  }

  bool Empty() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FQueue.empty();
  }

  // Runs until the queue is empty; what a procedure raises goes to the
  // application's exception handling.
  void RunAll(TApplication& app) {
    for (;;) {
      TApplication::TProcedure proc;
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FQueue.empty()) return;
        proc = std::move(FQueue.front());
        FQueue.pop_front();
      }
      app.Guard(nullptr, proc);
    }
  }

private:
  mutable std::mutex FLock;
  std::deque<TApplication::TProcedure> FQueue;
};

}  // namespace Kova
