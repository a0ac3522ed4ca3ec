/*
 * Keeps the state and logging that network clients share, while the back end's virtual methods do
 * the work; log lines depend on the configuration the client holds at that moment.
 */
#include "Kova.Net.Core.NetClient.h"

#include <cstdio>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// A GUI process may have no standard output; the line is then lost.
void WriteDebugLine(const std::string& AText) {
  std::fputs(AText.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

TKovaNetResponse::TKovaNetResponse() {
  KOVA_TRACK();
  Clear();
}

// The fields have no initialisers, so the constructor relies on this call for their first values.
void TKovaNetResponse::Clear() {
  KOVA_TRACK();
  Success = false;
  ErrorMessage.clear();
  ElapsedMS = 0;
  Status = nsUnknownError;
}

TKovaNetClient::TKovaNetClient(TNetProtocol AProtocol)
    : FConfig(std::make_unique<TKovaNetConfig>()), FProtocol(AProtocol) {
  KOVA_TRACK();
}

void TKovaNetClient::Initialize() {
  KOVA_TRACK();
  if (FConfig->DebugLogging) WriteDebugLine("TKovaNetClient.Initialize: Starting initialization");
  // Runs with logging on or off; if it throws, the "Completed" line is not written.
  DoInitialize();
  if (FConfig->DebugLogging) WriteDebugLine("TKovaNetClient.Initialize: Completed");
}

void TKovaNetClient::LogRequest(const std::string& ARequest) {
  KOVA_TRACK();
  if (FConfig->DebugLogging) WriteDebugLine("Request: " + ARequest);
}

void TKovaNetClient::LogResponse(const TKovaNetResponse& AResponse) {
  KOVA_TRACK();
  if (FConfig->DebugLogging)
    WriteDebugLine(Format("Response: Success=%s, ElapsedMS=%lld, Error=%s", BoolToStr(AResponse.Success),
                          static_cast<long long>(AResponse.ElapsedMS), AResponse.ErrorMessage));
}

// AConfig must not be null, because Config() and the logging dereference it unchecked. The old
// configuration is destroyed here, so references obtained earlier from Config() dangle.
void TKovaNetClient::ReplaceConfig(std::unique_ptr<TKovaNetConfig> AConfig) {
  KOVA_TRACK();
  FConfig = std::move(AConfig);
}

}  // namespace Kova
