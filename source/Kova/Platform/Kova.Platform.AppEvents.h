#pragma once
// The application-event service: how the operating system's life-cycle events
// (the session ends, the application is activated or left) reach the
// application. One handler slot; the window that hears an event raises it.
// Main thread only.
#include <cstdint>
#include <functional>

namespace Kova {

enum TApplicationEvent : uint8_t {
  aeFinishedLaunching,
  aeBecameActive,
  aeWillBecomeInactive,
  aeEnteredBackground,
  aeWillBecomeForeground,
  aeWillTerminate,
  aeLowMemory,
  aeTimeChange,
  aeOpenURL
};

class TApplicationEventService {
public:
  using THandler = std::function<bool(TApplicationEvent)>;

  // The process's service; every platform here offers one.
  static TApplicationEventService& Get();

  // A new handler replaces the old one; an empty one clears it.
  void SetApplicationEventHandler(THandler AHandler);
  // The handler's answer; false without a handler.
  bool RaiseEvent(TApplicationEvent AEvent);

private:
  THandler FHandler;
};

}  // namespace Kova
