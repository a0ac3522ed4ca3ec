#pragma once
// TStatementWatchdog: the command time-out for a client whose library has no
// statement time-out of its own, only a call that cancels from another
// thread. Each call run through Watch is given the time-out; when it runs
// longer, the watchdog's thread runs the cancel once. The cancel runs while
// the call is still watched and has returned before Watch does, so it never
// reaches a later call.
// The one thread starts with the watchdog and is joined when it is
// destroyed; its owner destroys it before anything the cancel uses.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Kova {

class TStatementWatchdog {
public:
  // AMilliseconds above 0. ACancel runs on the watchdog's thread; what it
  // raises is dropped.
  TStatementWatchdog(int AMilliseconds, std::function<void()> ACancel);
  ~TStatementWatchdog();
  TStatementWatchdog(const TStatementWatchdog&) = delete;
  TStatementWatchdog& operator=(const TStatementWatchdog&) = delete;

  // Runs ACall on the calling thread under the time-out (one call at a time);
  // true when the cancel ran meanwhile. ACall's exception passes on.
  bool Watch(const std::function<void()>& ACall);
  int Milliseconds() const { return FMilliseconds; }

private:
  void Run();
  // Ends the watch of the current call; true when it was cancelled.
  bool EndWatch();

  const int FMilliseconds;
  const std::function<void()> FCancel;
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FWatching = false;
  bool FCancelled = false;
  bool FStopping = false;
  std::chrono::steady_clock::time_point FDeadline;
  std::thread FThread;
};

}  // namespace Kova
