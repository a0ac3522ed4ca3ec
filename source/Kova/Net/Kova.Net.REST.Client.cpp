/*
 * Keeps a REST configuration beside an HTTP client and turns the first into settings of the
 * second. The constructors that get no client all run through the default one, which makes an
 * owned client; a client handed in is only borrowed. BuildURL resolves the address,
 * SetupRESTHeaders writes into the client's shared default headers, and ConvertHTTPResponse copies
 * an answer into the REST type. FHTTPClient can be null, so methods that use it check first.
 */
#include "Kova.Net.REST.Client.h"

#include "Kova.Core.Logging.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Net.HTTP.SystemNetClient.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
TKovaHTTPClient* NewInitializedSystemClient() {
  KOVA_TRACK();
  TOwnedPtr<TSystemNetHTTPClient> client(New<TSystemNetHTTPClient>());
  client->Initialize();
  // Ownership passes on only after Initialize has returned; if it raises, the local owner still
  // holds the client.
  return client.release();
}
}  // namespace

TKovaRESTClient::TKovaRESTClient()
    : FHTTPClient(NewInitializedSystemClient()), FRESTConfig(std::make_unique<TRESTConfig>()), FOwnHTTPClient(true) {
  KOVA_TRACK();
}

TKovaRESTClient::TKovaRESTClient(const std::string& ABaseURL) : TKovaRESTClient() {
  KOVA_TRACK();
  // The delegated constructor has finished by now, so FRESTConfig exists.
  FRESTConfig->BaseURL = ABaseURL;
}

TKovaRESTClient::TKovaRESTClient(const std::string& ABaseURL, bool) : TKovaRESTClient(ABaseURL) {
  KOVA_TRACK();
}

TKovaRESTClient::TKovaRESTClient(TKovaHTTPClient* AHTTPClient)
    : FHTTPClient(AHTTPClient), FRESTConfig(std::make_unique<TRESTConfig>()), FOwnHTTPClient(false) {
  KOVA_TRACK();
}

void TKovaRESTClient::BeforeDestruction() {
  KOVA_TRACK();
  // A borrowed client is only forgotten here, since whoever made it still owns it.
  if (FOwnHTTPClient) FreeObject(FHTTPClient);
  FHTTPClient = nullptr;
  TCoreObject::BeforeDestruction();
}

std::string TKovaRESTClient::BuildURL(const std::string& AEndpoint) const {
  KOVA_TRACK();
  const std::string& base = FRESTConfig->BaseURL;
  if (base.empty()) return AEndpoint;
  if (AEndpoint.starts_with("http://") || AEndpoint.starts_with("https://")) return AEndpoint;
  const size_t last = base.find_last_not_of('/');
  const std::string trimmed = last == std::string::npos ? std::string() : base.substr(0, last + 1);
  return AEndpoint.starts_with("/") ? trimmed + AEndpoint : trimmed + "/" + AEndpoint;
}

void TKovaRESTClient::SetupRESTHeaders(bool AWithContentType) {
  KOVA_TRACK();
  if (!FHTTPClient) {
    DevLogger->Log("SetupRESTHeaders: HTTPClient not assigned!", LogPlatform);
    return;
  }
  THTTPConfig& config = FHTTPClient->HTTPConfig();
  // Default headers outlast a request, so the content type must be removed explicitly or an
  // earlier call's value would stay.
  if (AWithContentType)
    config.AddDefaultHeader("Content-Type", FRESTConfig->DefaultContentType);
  else
    config.RemoveDefaultHeader("Content-Type");
  config.AddDefaultHeader("Accept", FRESTConfig->AcceptHeader);
  const std::string& key = FRESTConfig->APIKey;
  const std::string& keyHeader = FRESTConfig->APIKeyHeader;
  if (key.empty() || keyHeader.empty()) return;
  if (SameText(keyHeader, "Authorization"))
    config.AddDefaultHeader("Authorization", "Bearer " + key);
  else
    config.AddDefaultHeader(keyHeader, key);
}

std::unique_ptr<TRESTResponse> TKovaRESTClient::ConvertHTTPResponse(const THTTPResponse& AResponse) const {
  KOVA_TRACK();
  auto response = std::make_unique<TRESTResponse>();
  // Only the base part is assigned; the new response's JSON pointers stay null.
  static_cast<THTTPResponse&>(*response) = AResponse;
  return response;
}

int32_t TKovaRESTClient::DefaultTimeoutMS() const {
  KOVA_TRACK();
  return FHTTPClient ? FHTTPClient->Config().TimeoutMS : 10000;
}

void TKovaRESTClient::DefaultTimeoutMS(int32_t AValue) {
  KOVA_TRACK();
  if (FHTTPClient) FHTTPClient->Config().TimeoutMS = AValue;
}

}  // namespace Kova
