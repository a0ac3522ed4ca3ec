#include "Kova.Core.Timer.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaTimer::TKovaTimer(TKovaObject* AOwner) : TKovaComponent(AOwner), FTimer(std::make_unique<TPlatformTimer>()) {
  KOVA_TRACK();
  // Starts the platform timer with its defaults.
  FTimer->SetOnTimer([this] { InternalOnTimer(); });
}

void TKovaTimer::BeforeDestruction() {
  KOVA_TRACK();
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer(nullptr);
  FTimer.reset();
  TKovaComponent::BeforeDestruction();
}

bool TKovaTimer::GetEnabled() const {
  KOVA_TRACK();
  return FTimer->Enabled();
}

void TKovaTimer::SetEnabled(bool value) {
  KOVA_TRACK();
  FTimer->SetEnabled(value);
}

uint32_t TKovaTimer::GetInterval() const {
  KOVA_TRACK();
  return FTimer->Interval();
}

void TKovaTimer::SetInterval(uint32_t value) {
  KOVA_TRACK();
  FTimer->SetInterval(value);
}

void TKovaTimer::InternalOnTimer() {
  KOVA_TRACK();
  // A copy: the handler may free this timer, and with it FOnTimer.
  const TNotifyEvent handler = FOnTimer;
  if (handler) handler(this);
}

}  // namespace Kova
