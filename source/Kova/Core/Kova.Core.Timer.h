#pragma once
// TKovaTimer: a component that raises OnTimer at a fixed interval on the main
// thread. It wraps one platform timer and keeps its rules: a new timer is
// enabled at 1000 ms and already running, so its ticks do nothing until
// OnTimer is set; Interval 0 stops the ticks while Enabled still reads true.
// The sender of OnTimer is this component, not the platform timer inside it.
#include <cstdint>
#include <memory>

#include "Kova.Core.Component.h"
#include "Kova.Platform.Host.h"

namespace Kova {

class TKovaTimer : public TKovaComponent {
public:
  explicit TKovaTimer(TKovaObject* AOwner);

  bool Enabled() const { return GetEnabled(); }
  void Enabled(bool value) { SetEnabled(value); }
  // Milliseconds.
  uint32_t Interval() const { return GetInterval(); }
  void Interval(uint32_t value) { SetInterval(value); }
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void OnTimer(TNotifyEvent value) { FOnTimer = std::move(value); }

protected:
  void BeforeDestruction() override;

  bool GetEnabled() const;
  void SetEnabled(bool value);
  uint32_t GetInterval() const;
  void SetInterval(uint32_t value);
  // The platform timer's tick handler: raises OnTimer with this component as sender.
  void InternalOnTimer();

private:
  std::unique_ptr<TPlatformTimer> FTimer;
  TNotifyEvent FOnTimer;
};

}  // namespace Kova
