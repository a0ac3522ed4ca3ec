#include "Quillo.UI.Controls.h"

#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

TKovaTimer* TQuilloControls::NewStoppedTimer(TKovaObject* AOwner, uint32_t AIntervalMs,
                                             std::function<void()> AHandler) {
  KOVA_TRACK();
  // A new timer runs at once; it is stopped before it has anything to call.
  TKovaTimer* timer = New<TKovaTimer>(AOwner);
  timer->Enabled(false);
  timer->Interval(AIntervalMs);
  timer->OnTimer([handler = std::move(AHandler)](TCoreObject*) { handler(); });
  return timer;
}

}  // namespace Quillo
