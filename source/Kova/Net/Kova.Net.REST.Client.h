#pragma once
// TKovaRESTClient: a JSON-oriented REST layer over an HTTP client.
//  - BuildURL resolves an endpoint against BaseURL: an empty base or an
//    absolute endpoint ("http://", "https://", exact case) is kept as it is;
//    otherwise the base without its trailing slashes, one slash, and the
//    endpoint without the slash it may begin with.
//  - SetupRESTHeaders puts its headers into the HTTP client's default
//    headers, so they stay for every later request of that client: the
//    content type (or none), Accept, and the API key, as "Authorization:
//    Bearer <key>" when the key header is Authorization (any case), else
//    under its own name as it is. Without a key nothing is set, and a key
//    header set earlier stays.
//  - A client made without an HTTP client makes and owns a system HTTP
//    client, initialised at once; one handed in is used as it is and not
//    freed. The SSL flag a client may be made with changes nothing: the
//    URL's scheme decides on TLS.
//  - A REST response owns the JSON object or array parsed from its content;
//    both are null until something parses it.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Kova.Net.HTTP.Client.h"

namespace Kova {

class TRESTConfig {
public:
  std::string BaseURL;
  std::string APIKey;
  std::string APIKeyHeader = "Authorization";
  std::string DefaultContentType = "application/json";
  std::string AcceptHeader = "application/json";
};

class TRESTResponse : public THTTPResponse {
public:
  const nlohmann::ordered_json* JSONObject() const { return FJSONObject.get(); }
  const nlohmann::ordered_json* JSONArray() const { return FJSONArray.get(); }

private:
  std::unique_ptr<nlohmann::ordered_json> FJSONObject;
  std::unique_ptr<nlohmann::ordered_json> FJSONArray;
};

class TKovaRESTClient : public TCoreObject {
public:
  TKovaRESTClient();
  explicit TKovaRESTClient(const std::string& ABaseURL);
  TKovaRESTClient(const std::string& ABaseURL, bool ASSLEnabled);
  // Not owned; may be null.
  explicit TKovaRESTClient(TKovaHTTPClient* AHTTPClient);

  virtual std::string BuildURL(const std::string& AEndpoint) const;
  virtual void SetupRESTHeaders(bool AWithContentType);
  // A copy of every field; AResponse stays the caller's.
  virtual std::unique_ptr<TRESTResponse> ConvertHTTPResponse(const THTTPResponse& AResponse) const;

  TKovaHTTPClient* HTTPClient() const { return FHTTPClient; }
  TRESTConfig& RESTConfig() const { return *FRESTConfig; }
  // 10,000 without an HTTP client, which also ignores a new value; otherwise
  // the client's, and a new one applies from its next request.
  int32_t DefaultTimeoutMS() const;
  void DefaultTimeoutMS(int32_t AValue);

protected:
  void BeforeDestruction() override;

private:
  TKovaHTTPClient* FHTTPClient;
  std::unique_ptr<TRESTConfig> FRESTConfig;
  bool FOwnHTTPClient;
};

}  // namespace Kova
