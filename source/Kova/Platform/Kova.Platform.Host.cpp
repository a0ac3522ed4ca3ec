// The parts of the host that do not depend on the platform: exception routing
// and the timer's rules. The platform files supply the loop, the posting and
// the start and stop of platform timers.
#include "Kova.Platform.Host.h"

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Tracking.h"

namespace Kova {

TApplication& TApplication::Instance() {
  // Never destroyed: timers and posted procedures may outlive static destruction.
  static TApplication* const instance = new TApplication();
  return *instance;
}

void TApplication::HandleException(TCoreObject* sender, const std::exception& e) {
  KOVA_PLATFORM_TRACK();
  try {
    // A copy: the handler may replace OnException while it runs.
    if (const TExceptionEvent handler = OnException)
      handler(sender, e);
    else
      ShowMessage(ExceptionMessage(e));
  } catch (...) {
    // The loop must survive a failing handler; there is nowhere left to report it.
  }
}

void TApplication::Guard(TCoreObject* sender, const TProcedure& callback) {
  KOVA_PLATFORM_TRACK();
  try {
    callback();
  } catch (...) {
    HandleException(sender, CurrentException());
  }
}

TPlatformTimer::TPlatformTimer() = default;

TPlatformTimer::~TPlatformTimer() {
  if (FId) StopPlatformTimer(FId);
}

bool TPlatformTimer::Enabled() const { return FEnabled; }

void TPlatformTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Update();
}

uint32_t TPlatformTimer::Interval() const { return FInterval; }

void TPlatformTimer::SetInterval(uint32_t milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  Update();
}

void TPlatformTimer::SetOnTimer(std::function<void()> handler) {
  FOnTimer = std::move(handler);
  Update();
}

void TPlatformTimer::Update() {
  if (FId) {
    StopPlatformTimer(FId);
    FId = 0;
  }
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  FId = StartPlatformTimer(this, FInterval);
  if (!FId) FEnabled = false;
}

void TPlatformTimer::Tick() {
  // A copy: the handler may free this timer, and with it FOnTimer.
  const std::function<void()> handler = FOnTimer;
  if (handler) TApplication::Instance().Guard(nullptr, handler);
}

}  // namespace Kova
