/*
 * Holds one process-wide handler, passes each raised event to it and hands its answer back to the
 * raiser.
 */
#include "Kova.Platform.AppEvents.h"

#include "Kova.Platform.Tracking.h"

namespace Kova {

TApplicationEventService& TApplicationEventService::Get() {
  KOVA_PLATFORM_TRACK();
  // Built on the first call; later calls get the same object.
  static TApplicationEventService service;
  return service;
}

void TApplicationEventService::SetApplicationEventHandler(THandler AHandler) {
  KOVA_PLATFORM_TRACK();
  FHandler = std::move(AHandler);
}

bool TApplicationEventService::RaiseEvent(TApplicationEvent AEvent) {
  KOVA_PLATFORM_TRACK();
  // A copy: the handler may replace itself.
  const THandler handler = FHandler;
  return handler ? handler(AEvent) : false;
}

}  // namespace Kova
