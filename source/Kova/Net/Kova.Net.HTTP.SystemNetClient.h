#pragma once
// TSystemNetHTTPClient: the HTTP client on the system's HTTP stack (WinHTTP on
// Windows; natively there is none, and every request answers "HTTP client not
// initialized"). One synchronous request at a time; no failure leaves a
// request as an exception, every one is in the response:
//  - an answer arrived: Status nsSuccess, Success only for 200..299;
//  - the platform's HTTP error (bad URL, bad answer): nsProtocolError,
//    "HTTP error: ..."; the request could not be carried out (refused, timed
//    out, no route): nsConnectionError, "Request error: ..."; anything else:
//    nsUnknownError, "Unexpected error: ...".
//  - Headers set on the platform client stay set for later requests: the
//    default headers, then the request's own, then "Content-Type" when there
//    is content with a content type. POST, PUT and PATCH send their content
//    as UTF-8 when there is any; the other methods send no body.
//  - HTTP needs no connection step: DoConnect and DoDisconnect only log.
//  - Requests to the log collector (a URL with "/api/log" or ":7070") write
//    no log lines, so the remote log sink never logs its own delivery.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Net.HTTP.Client.h"
#include "Kova.Platform.Exception.h"

namespace Kova {

// The platform's HTTP error: the request or its answer broke the protocol.
class ENetHTTPClientError : public Exception {
public:
  using Exception::Exception;
};
// The platform could not carry the request out.
class ENetHTTPRequestError : public Exception {
public:
  using Exception::Exception;
};

struct THTTPPlatformRequest {
  std::string Method;
  std::string URL;
  bool HasBody = false;
  std::string Body;
  // Sent as they are; the custom headers and, for form data, its content type.
  std::vector<THeaderList::TEntry> Headers;
  std::string UserAgent;
  int32_t TimeoutMS = 0;
  bool FollowRedirects = true;
};

struct THTTPPlatformResponse {
  int32_t StatusCode = 0;
  std::string StatusText;
  // The raw body and the Content-Type header as received.
  std::string Body;
  std::string ContentTypeHeader;
};

// The system's HTTP client: the settings and custom headers it keeps between
// requests, and one request on them. Send raises ENetHTTPClientError or
// ENetHTTPRequestError.
class THTTPPlatformClient {
public:
  virtual ~THTTPPlatformClient() = default;

  void SetTimeouts(int32_t ATimeoutMS) { FTimeoutMS = ATimeoutMS; }
  void SetFollowRedirects(bool AValue) { FFollowRedirects = AValue; }
  void SetUserAgent(const std::string& AValue) { FUserAgent = AValue; }
  // An empty value removes the header; a name or value that cannot be sent
  // raises ENetHTTPClientError.
  void SetCustomHeader(const std::string& AName, const std::string& AValue);
  std::string CustomHeader(const std::string& AName) const { return FHeaders.Value(AName); }
  const std::string& UserAgent() const { return FUserAgent; }

  // AContentType, when given, is sent as "Content-Type" in place of a custom one.
  THTTPPlatformResponse Send(const std::string& AMethod, const std::string& AURL, const std::string* ABody,
                             const std::string& AContentType = "");

protected:
  virtual THTTPPlatformResponse Execute(const THTTPPlatformRequest& ARequest) = 0;

private:
  int32_t FTimeoutMS = 0;
  bool FFollowRedirects = true;
  std::string FUserAgent;
  THeaderList FHeaders;
};

// The system's client; null where the system has none.
std::unique_ptr<THTTPPlatformClient> CreateSystemHTTPClient();

// "GET", "POST", ...
std::string HTTPMethodName(THTTPMethod AMethod);
// Whether a request of this method carries its content as body.
bool MethodSendsBody(THTTPMethod AMethod);
// A request to the log collector: its URL contains "/api/log" or ":7070".
bool IsQuietURL(const std::string& AURL);
// The media type of a Content-Type header ("text/plain" of
// "text/plain; charset=utf-8") and the body as UTF-8 text by its charset.
std::string MediaTypeOf(const std::string& AContentTypeHeader);
std::string DecodeBody(const std::string& ABody, const std::string& AContentTypeHeader);

class TSystemNetHTTPClient : public TKovaHTTPClient {
public:
  TSystemNetHTTPClient();

  std::unique_ptr<THTTPResponse> DoExecuteHTTPRequest(THTTPMethod AMethod, const std::string& AURL,
                                                      const std::string& AContent, const std::string& AContentType,
                                                      const THeaderList* AHeaders) override;
  std::unique_ptr<THTTPResponse> DoExecuteHTTPMultipart(const std::string& AURL, const TMultipartFormData* AFormData,
                                                        const THeaderList* AHeaders) override;

protected:
  void DoInitialize() override;
  void DoFinalize() override;
  void DoConnect(const std::string& AHost, int32_t APort) override;
  void DoDisconnect() override;
  void BeforeDestruction() override;
  // The system's client here; a test's stand-in in a subclass.
  virtual std::unique_ptr<THTTPPlatformClient> CreatePlatformClient();

private:
  void SetupHTTPClient();
  void ApplyRuntimeTimeouts();
  void ApplyHeaders(const THeaderList* AHeaders, bool AQuiet);
  // Runs ASend and fills the response from its answer or its failure.
  template <class TSend>
  void Perform(THTTPResponse& AResponse, TSend&& ASend);
  void LogPayload(const std::string& AMethod, const std::string& AURL, const std::string& AContent) const;

  std::unique_ptr<THTTPPlatformClient> FClient;
};

}  // namespace Kova
