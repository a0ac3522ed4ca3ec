// TCoreThreadedTimer: a service timer on the main-thread platform timer.
#include <algorithm>

#include "Kova.Core.Logging.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "zorit.tracking.h"

namespace Kova {

// Runs a service's procedure from a platform timer and lets the last reference go on any thread.
// Create installs Release as the shared pointer's deleter; off the main thread it posts the
// delete, and HandleTimer ignores ticks until that runs. The timer keeps the service's state block
// instead of the service pointer, so a tick can still check for shutdown after the service is
// gone.
TCoreThreadedTimer::TCoreThreadedTimer(TCoreThreadedService* AService, int32_t AInterval, TWorkProc AOnTimer)
    : FService(AService->SharedState()), FOnTimer(std::move(AOnTimer)), FTimer(std::make_unique<TPlatformTimer>()) {
  KOVA_TRACK();
  SetInterval(AInterval);
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this] { HandleTimer(); });
}

std::shared_ptr<TCoreThreadedTimer> TCoreThreadedTimer::Create(TCoreThreadedService* AService, int32_t AInterval,
                                                               TWorkProc AOnTimer) {
  KOVA_TRACK();
  return std::shared_ptr<TCoreThreadedTimer>(new TCoreThreadedTimer(AService, AInterval, std::move(AOnTimer)),
                                             &TCoreThreadedTimer::Release);
}

void TCoreThreadedTimer::Release(TCoreThreadedTimer* ATimer) {
  KOVA_TRACK();
  if (IsMainThread()) {
    delete ATimer;
    return;
  }
  // Set before posting, so a tick that runs ahead of the delete already sees it.
  ATimer->FReleased = true;
  TApplication::Instance().PostToMainThread([ATimer] { delete ATimer; });
}

void TCoreThreadedTimer::HandleTimer() {
  KOVA_TRACK();
  if (FReleased) return;
  if (FService->IsShuttingDown()) {
    Stop();
    return;
  }
  if (!FOnTimer) return;
  try {
    FOnTimer();
  } catch (...) {
    LogText(Format("Timer exception: %s", ExceptionMessage(CurrentException())), LogThreadedServices);
  }
}

void TCoreThreadedTimer::Start() {
  KOVA_TRACK();
  if (!FService->IsShuttingDown()) FTimer->SetEnabled(true);
}

void TCoreThreadedTimer::Stop() {
  KOVA_TRACK();
  FTimer->SetEnabled(false);
}

void TCoreThreadedTimer::SetInterval(int32_t AInterval) {
  KOVA_TRACK();
  // Clamped before the cast, as -1 would otherwise turn into 4294967295 ms, roughly 49 days.
  FTimer->SetInterval(static_cast<uint32_t>(std::max<int32_t>(AInterval, 0)));
}

bool TCoreThreadedTimer::GetEnabled() const {
  KOVA_TRACK();
  return FTimer->Enabled();
}

}  // namespace Kova
