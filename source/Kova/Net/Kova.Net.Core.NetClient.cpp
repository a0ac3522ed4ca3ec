#include "Kova.Net.Core.NetClient.h"

#include <cstdio>

#include "zorit.tracking.h"

namespace Kova {

namespace {
// A GUI process may have no standard output; the line is then lost.
void WriteDebugLine(const char* AText) {
  std::fputs(AText, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

TKovaNetClient::TKovaNetClient(TNetProtocol AProtocol)
    : FConfig(std::make_unique<TKovaNetConfig>()), FProtocol(AProtocol) {
  KOVA_TRACK("TKovaNetClient.Create");
}

void TKovaNetClient::Initialize() {
  KOVA_TRACK("TKovaNetClient.Initialize");
  if (FConfig->DebugLogging) WriteDebugLine("TKovaNetClient.Initialize: Starting initialization");
  DoInitialize();
  if (FConfig->DebugLogging) WriteDebugLine("TKovaNetClient.Initialize: Completed");
}

void TKovaNetClient::ReplaceConfig(std::unique_ptr<TKovaNetConfig> AConfig) {
  KOVA_TRACK("TKovaNetClient.ReplaceConfig");
  FConfig = std::move(AConfig);
}

}  // namespace Kova
