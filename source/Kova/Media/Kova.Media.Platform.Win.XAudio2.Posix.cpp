#include "Kova.Media.Platform.Win.XAudio2.h"

#include "zorit.tracking.h"

namespace Kova {

// There is no XAudio2 here.
TXAudio2Calls& PlatformXAudio2Calls() {
  KOVA_TRACK();
  static TXAudio2Calls none;
  return none;
}

}  // namespace Kova
