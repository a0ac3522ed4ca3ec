// The deterministic host that native tests drive: nothing runs by itself.
// Posted procedures wait in a FIFO until ProcessMessages (or Run) takes them;
// timers run on a virtual clock that only AdvanceTime moves, and a due timer
// fires once per ProcessMessages however late it is, like a coalesced
// WM_TIMER; message boxes and confirmation dialogs are recorded instead of
// shown, and a dialog answers the oldest result the test queued.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Kova.Platform.Host.Posted.h"
#include "Kova.Platform.Tracking.h"

namespace Kova {

struct TApplication::TImpl {
  struct TTimerEntry {
    TPlatformTimer* Timer;
    uint32_t Interval;
    uint64_t Due;
  };

  mutable std::mutex Lock;
  std::condition_variable Wake;
  TPostedProcedures Posted;
  std::map<uintptr_t, TTimerEntry> Timers;
  uintptr_t NextTimerId = 1;
  uint64_t Now = 0;
  // Written under Lock so that Run cannot miss the wake-up; read without it.
  std::atomic<bool> Terminated{false};
  std::vector<std::string> Shown;
  std::vector<TShownConfirmation> Confirmations;
  std::deque<TConfirmResult> ConfirmationResults;

  bool AnyTimerDue() const {
    return std::any_of(Timers.begin(), Timers.end(), [&](const auto& t) { return t.second.Due <= Now; });
  }

  void FireDueTimers() {
    std::vector<std::pair<uint64_t, uintptr_t>> due;
    {
      std::lock_guard<std::mutex> lock(Lock);
      for (const auto& [id, entry] : Timers)
        if (entry.Due <= Now) due.emplace_back(entry.Due, id);
    }
    std::sort(due.begin(), due.end());
    for (const auto& item : due) {
      TPlatformTimer* timer;
      {
        // An earlier handler may have stopped or restarted this timer.
        std::lock_guard<std::mutex> lock(Lock);
        const auto it = Timers.find(item.second);
        if (it == Timers.end() || it->second.Due > Now) continue;
        it->second.Due = Now + it->second.Interval;
        timer = it->second.Timer;
      }
      timer->Tick();
    }
  }
};

TApplication::TApplication() : FImpl(std::make_unique<TImpl>()) {}

void TApplication::Initialize() {
  KOVA_PLATFORM_TRACK();
}

void TApplication::Run() {
  KOVA_PLATFORM_TRACK();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(FImpl->Lock);
      FImpl->Wake.wait(lock, [&] { return FImpl->Terminated || !FImpl->Posted.Empty() || FImpl->AnyTimerDue(); });
      if (FImpl->Terminated) {
        FImpl->Terminated = false;
        return;
      }
    }
    ProcessMessages();
  }
}

void TApplication::Terminate() {
  KOVA_PLATFORM_TRACK();
  {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->Terminated = true;
  }
  FImpl->Wake.notify_all();
}

bool TApplication::Terminated() const { return FImpl->Terminated; }

void TApplication::ProcessMessages() {
  KOVA_PLATFORM_TRACK();
  FImpl->Posted.RunAll(*this);
  FImpl->FireDueTimers();
  FImpl->Posted.RunAll(*this);
}

void TApplication::PostToMainThread(TProcedure proc) {
  KOVA_PLATFORM_TRACK();
  FImpl->Posted.Push(std::move(proc));
  // Taking the loop's lock orders this push before or after Run's check, so
  // the wake-up cannot be missed.
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->Wake.notify_all();
}

void TApplication::ShowMessage(const std::string& text) {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->Shown.push_back(text);
}

TConfirmResult TApplication::ShowConfirmation(const std::string& text, TConfirmResult ADefault) {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->Confirmations.push_back({text, {crYes, crNo, crCancel}, ADefault});
  if (FImpl->ConfirmationResults.empty()) return crCancel;
  const TConfirmResult result = FImpl->ConfirmationResults.front();
  FImpl->ConfirmationResults.pop_front();
  return result;
}

void TApplication::AdvanceTime(uint32_t milliseconds) {
  KOVA_PLATFORM_TRACK();
  {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->Now += milliseconds;
  }
  FImpl->Wake.notify_all();
}

std::vector<std::string> TApplication::ShownMessages() const {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  return FImpl->Shown;
}

void TApplication::ClearShownMessages() {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->Shown.clear();
}

void TApplication::QueueConfirmationResult(TConfirmResult result) {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->ConfirmationResults.push_back(result);
}

std::vector<TApplication::TShownConfirmation> TApplication::ShownConfirmations() const {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  return FImpl->Confirmations;
}

void TApplication::ClearShownConfirmations() {
  KOVA_PLATFORM_TRACK();
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->Confirmations.clear();
  FImpl->ConfirmationResults.clear();
}

uintptr_t TPlatformTimer::StartPlatformTimer(TPlatformTimer* timer, uint32_t interval) {
  TApplication::TImpl& impl = TApplication::Instance().Impl();
  std::lock_guard<std::mutex> lock(impl.Lock);
  const uintptr_t id = impl.NextTimerId++;
  impl.Timers.emplace(id, TApplication::TImpl::TTimerEntry{timer, interval, impl.Now + interval});
  return id;
}

void TPlatformTimer::StopPlatformTimer(uintptr_t id) {
  TApplication::TImpl& impl = TApplication::Instance().Impl();
  std::lock_guard<std::mutex> lock(impl.Lock);
  impl.Timers.erase(id);
}

}  // namespace Kova
