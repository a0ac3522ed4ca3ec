// Natively the system offers no HTTP client to build on.
#include "Kova.Net.HTTP.SystemNetClient.h"
#include "zorit.tracking.h"

namespace Kova {

std::unique_ptr<THTTPPlatformClient> CreateSystemHTTPClient() {
  KOVA_TRACK();
  return nullptr;
}

}  // namespace Kova
