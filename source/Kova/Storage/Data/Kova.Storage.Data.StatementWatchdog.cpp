/*
 * Keeps a deadline on a second thread, which shares the flags and FDeadline with the caller under
 * FLock. Watch arms the deadline, wakes Run, makes the call and disarms. The destructor sets
 * FStopping, wakes Run and joins.
 */
#include "Kova.Storage.Data.StatementWatchdog.h"

#include "Kova.Platform.ScopeGuard.h"
#include "zorit.tracking.h"

namespace Kova {

TStatementWatchdog::TStatementWatchdog(int AMilliseconds, std::function<void()> ACancel)
    : FMilliseconds(AMilliseconds), FCancel(std::move(ACancel)) {
  KOVA_TRACK();
  FThread = std::thread(&TStatementWatchdog::Run, this);
}

TStatementWatchdog::~TStatementWatchdog() {
  KOVA_TRACK();
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FChanged.notify_one();
  FThread.join();
}

bool TStatementWatchdog::Watch(const std::function<void()>& ACall) {
  KOVA_TRACK();
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FWatching = true;
    FCancelled = false;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FMilliseconds);
  }
  FChanged.notify_one();
  bool cancelled = false;
  TScopeGuard endWatch([&] { cancelled = EndWatch(); });
  ACall();
  // The watch has to end before the return statement reads cancelled, which EndWatch fills in.
  endWatch.Run();
  return cancelled;
}

bool TStatementWatchdog::EndWatch() {
  KOVA_TRACK();
  // Waits for a cancel under way: it holds the lock while it runs.
  const std::lock_guard<std::mutex> lock(FLock);
  FWatching = false;
  return FCancelled;
}

void TStatementWatchdog::Run() {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(FLock);
  while (!FStopping) {
    // After a cancel the loop sleeps until the next Watch clears FCancelled, so one call gets at
    // most one cancel.
    if (!FWatching || FCancelled) {
      FChanged.wait(lock);
    } else if (std::chrono::steady_clock::now() < FDeadline) {
      FChanged.wait_until(lock, FDeadline);
    } else {
      // Set before the cancel runs, so one that throws still counts and isn't repeated.
      FCancelled = true;
      try {
        FCancel();
      } catch (...) {
      }
    }
  }
}

}  // namespace Kova
