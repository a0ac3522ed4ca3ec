// TGlobalShutdownManager: the process-wide shutdown flag, and the wait for the
// items marked to finish before it is set.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Kova.Core.Logging.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr uint32_t WaitPollMs = 5;

enum TShutdownPhase : uint8_t { spRunning, spWaiting, spShutDown };

// A marked item the shutdown waits for. The pool is only compared, never
// reached: the item's wrapper keeps it alive while the entry exists.
struct TMarkedItem {
  uint64_t Id;
  std::string Name;
  const TThreadPoolState* Pool;
};

// Constant-initialised, so they exist before any unit starts and after all have ended.
std::mutex gShutdownLock;
constinit TShutdownPhase gPhase = spRunning;
constinit uint64_t gNextMarkedId = 1;

struct TWaitList {
  std::vector<TMarkedItem> Marked;
  // Pools whose items a caller of InitiateShutdown runs: their items wait behind it.
  std::vector<const TThreadPoolState*> SkippedPools;
};
// Made on first need and never freed: an item a shutdown time-out left running
// may release its entry after every static has been destroyed.
constinit TWaitList* gWaitList = nullptr;

// Under gShutdownLock.
TWaitList& WaitList() {
  KOVA_TRACK();
  if (!gWaitList) gWaitList = new TWaitList;
  return *gWaitList;
}

// Removes the marked item's entry when its wrapper is released.
class TMarkedItemHandle {
public:
  explicit TMarkedItemHandle(uint64_t AId) : FId(AId) { KOVA_TRACK(); }
  ~TMarkedItemHandle() {
    KOVA_TRACK();
    std::lock_guard<std::mutex> lock(gShutdownLock);
    std::erase_if(WaitList().Marked, [this](const TMarkedItem& item) { return item.Id == FId; });
  }
  TMarkedItemHandle(const TMarkedItemHandle&) = delete;
  TMarkedItemHandle& operator=(const TMarkedItemHandle&) = delete;

private:
  const uint64_t FId;
};

// Under gShutdownLock: the names of the marked items the shutdown still waits for.
std::vector<std::string> AwaitedItems() {
  KOVA_TRACK();
  std::vector<std::string> names;
  const TWaitList& list = WaitList();
  for (const TMarkedItem& item : list.Marked)
    if (std::find(list.SkippedPools.begin(), list.SkippedPools.end(), item.Pool) == list.SkippedPools.end())
      names.push_back(item.Name);
  return names;
}

std::string JoinNames(const std::vector<std::string>& ANames) {
  KOVA_TRACK();
  std::string text;
  for (const std::string& name : ANames) text += (text.empty() ? "\"" : ", \"") + name + "\"";
  return text;
}

// Polls rather than waits on a condition, which would not be constant-initialised.
// Returns with the lock held.
template <typename TCondition>
bool WaitUntil(std::unique_lock<std::mutex>& ALock, uint32_t ATimeoutMs, const TCondition& ACondition) {
  KOVA_TRACK();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ALock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(WaitPollMs));
    ALock.lock();
  }
  return true;
}
}  // namespace

void TGlobalShutdownManager::InitiateShutdown(uint32_t AWaitBoundMs) {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(gShutdownLock);
  if (gPhase == spShutDown) return;
  // An item that starts the shutdown must not wait for itself, nor for the
  // items queued behind it on its own pool; this holds for a waiting first
  // call too.
  if (const TThreadPoolState* running = TThreadPoolState::Running()) WaitList().SkippedPools.push_back(running);
  if (gPhase == spWaiting) {
    WaitUntil(lock, UINT32_MAX, [] { return gPhase == spShutDown; });
    return;
  }
  gPhase = spWaiting;
  const size_t awaited = AwaitedItems().size();
  lock.unlock();
  if (awaited > 0)
    LogText(Format("Global application shutdown waits up to %d ms for %d item(s) marked to finish first",
                   static_cast<int>(AWaitBoundMs), static_cast<int>(awaited)),
            LogThreadedServices);
  lock.lock();
  const bool finished = WaitUntil(lock, AWaitBoundMs, [] { return AwaitedItems().empty(); });
  const std::string pending = JoinNames(AwaitedItems());
  gPhase = spShutDown;
  WaitList().SkippedPools.clear();
  lock.unlock();
  if (!finished)
    LogText(Format("Global application shutdown goes on after %d ms - marked item(s) still pending: %s",
                   static_cast<int>(AWaitBoundMs), pending),
            LogThreadedServices);
  LogText("Global application shutdown initiated - all threads should stop immediately", LogThreadedServices);
}

bool TGlobalShutdownManager::IsShuttingDown() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gShutdownLock);
  return gPhase == spShutDown;
}

void TGlobalShutdownManager::Reset() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gShutdownLock);
  if (gPhase == spShutDown) gPhase = spRunning;
}

std::shared_ptr<void> TGlobalShutdownManager::EnlistMarkedItem(const std::string& AName,
                                                               const TThreadPoolState* APool) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gShutdownLock);
  if (gPhase != spRunning) return nullptr;
  const uint64_t id = gNextMarkedId++;
  WaitList().Marked.push_back({id, AName, APool});
  return std::make_shared<TMarkedItemHandle>(id);
}

bool TGlobalShutdownManager::AdmitsNormalItem(const TThreadPoolState* APool) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gShutdownLock);
  if (gPhase == spRunning) return true;
  if (gPhase == spShutDown) return false;
  const std::vector<TMarkedItem>& marked = WaitList().Marked;
  return std::any_of(marked.begin(), marked.end(), [APool](const TMarkedItem& item) { return item.Pool == APool; });
}

}  // namespace Kova
