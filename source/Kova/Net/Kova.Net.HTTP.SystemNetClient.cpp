// The neutral part of the system HTTP client: everything but the one call
// that carries a request out, which the platform's part supplies.
#include "Kova.Net.HTTP.SystemNetClient.h"

#include <chrono>

#include "Kova.Core.Logging.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Encoding.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

// A name with a colon, blank or line break, or a value with a line break, would change the header
// block, so both are refused by exception. An empty value passes the checks and removes the
// header.
void THTTPPlatformClient::SetCustomHeader(const std::string& AName, const std::string& AValue) {
  KOVA_TRACK();
  if (AName.empty() || AName.find_first_of(":\r\n \t") != std::string::npos)
    throw ENetHTTPClientError(Format("Invalid header name \"%s\"", AName));
  if (AValue.find_first_of("\r\n") != std::string::npos)
    throw ENetHTTPClientError(Format("Invalid value for header \"%s\"", AName));
  FHeaders.Set(AName, AValue);
}

// Gathers the client's settings into one request for Execute. A null ABody means no body, whereas
// a pointer to an empty string is a body of length zero.
THTTPPlatformResponse THTTPPlatformClient::Send(const std::string& AMethod, const std::string& AURL,
                                                const std::string* ABody, const std::string& AContentType) {
  KOVA_TRACK();
  THTTPPlatformRequest request;
  request.Method = AMethod;
  request.URL = AURL;
  request.HasBody = ABody != nullptr;
  if (ABody) request.Body = *ABody;
  // AContentType goes into a copy, so it applies to this request alone: with "application/json" in
  // FHeaders and a multipart type passed in, the multipart type is sent and FHeaders keeps the
  // JSON one.
  THeaderList headers = FHeaders;
  if (!AContentType.empty()) headers.Set("Content-Type", AContentType);
  request.Headers = headers.Entries();
  request.UserAgent = FUserAgent;
  request.TimeoutMS = FTimeoutMS;
  request.FollowRedirects = FFollowRedirects;
  return Execute(request);
}

std::string HTTPMethodName(THTTPMethod AMethod) {
  KOVA_TRACK();
  // Indexed by the enum's value, so the order must match THTTPMethod: hmPATCH is 4 and gives
  // "PATCH". A new method needs its name at the same position.
  static const char* const names[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS"};
  return names[AMethod];
}

// For the other methods, DELETE included, DoExecuteHTTPRequest passes no body even when the caller
// supplied content.
bool MethodSendsBody(THTTPMethod AMethod) {
  KOVA_TRACK();
  return AMethod == hmPOST || AMethod == hmPUT || AMethod == hmPATCH;
}

// Requests to matching URLs skip the log lines and header warnings of the request methods. The
// texts are searched anywhere in the URL, so a match in the query counts too.
bool IsQuietURL(const std::string& AURL) {
  KOVA_TRACK();
  return AURL.find("/api/log") != std::string::npos || AURL.find(":7070") != std::string::npos;
}

std::string MediaTypeOf(const std::string& AContentTypeHeader) {
  KOVA_TRACK();
  // "text/html; charset=utf-8" becomes "text/html". Without a semicolon find returns npos, and
  // substr then keeps the whole header.
  return std::string(Trim(std::string_view(AContentTypeHeader).substr(0, AContentTypeHeader.find(';'))));
}

namespace {
// Lowers the header so that both the search and the result ignore case: Charset="ISO-8859-1"; x=1
// gives iso-8859-1, with parameters after the semicolon, blanks and quotes removed. The 8 is the
// length of "charset=".
std::string CharsetOf(const std::string& AContentTypeHeader) {
  KOVA_TRACK();
  const std::string lowered = LowerCase(AContentTypeHeader);
  const size_t found = lowered.find("charset=");
  if (found == std::string::npos) return {};
  std::string charset = lowered.substr(found + 8);
  charset = charset.substr(0, charset.find(';'));
  charset = std::string(Trim(charset));
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') charset = charset.substr(1, charset.size() - 2);
  return charset;
}

std::string Latin1ToUtf8(const std::string& ABytes) {
  KOVA_TRACK();
  std::string text;
  // The bytes must be unsigned, or those from 0x80 up could turn negative and pass as ASCII. A
  // Latin-1 byte equals its code point, so 0xE9 becomes the pair 0xC3 0xA9.
  for (const unsigned char c : ABytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}
}  // namespace

std::string DecodeBody(const std::string& ABody, const std::string& AContentTypeHeader) {
  KOVA_TRACK();
  const std::string charset = CharsetOf(AContentTypeHeader);
  if (charset == "iso-8859-1" || charset == "latin1") return Latin1ToUtf8(ABody);
  // UTF-8 when declared or when nothing is: invalid sequences are repaired.
  return TEncoding::UTF8().GetString(ABody);
}

TSystemNetHTTPClient::TSystemNetHTTPClient() { KOVA_TRACK(); }

// Releases the platform client before the base class's own teardown; DoFinalize only resets a
// pointer, so running it twice does no harm.
void TSystemNetHTTPClient::BeforeDestruction() {
  KOVA_TRACK();
  DoFinalize();
  TKovaHTTPClient::BeforeDestruction();
}

std::unique_ptr<THTTPPlatformClient> TSystemNetHTTPClient::CreatePlatformClient() {
  KOVA_TRACK();
  return CreateSystemHTTPClient();
}

// FClient may be null afterwards, since CreateSystemHTTPClient can return null; requests then
// answer "HTTP client not initialized". A repeated call replaces the platform client, along with
// the custom headers it held.
void TSystemNetHTTPClient::DoInitialize() {
  KOVA_TRACK();
  FClient = CreatePlatformClient();
  SetupHTTPClient();
}

void TSystemNetHTTPClient::DoFinalize() {
  KOVA_TRACK();
  FClient.reset();
}

// Records the target in the log and opens nothing: each request takes its host and port from its
// own URL.
void TSystemNetHTTPClient::DoConnect(const std::string& AHost, int32_t APort) {
  KOVA_TRACK();
  DevLogger->Log(Format("TSystemNetHTTPClient.DoConnect: Target set to %s:%d", AHost, static_cast<int>(APort)),
                 LogPlatform);
}

void TSystemNetHTTPClient::DoDisconnect() {
  KOVA_TRACK();
  DevLogger->Log("TSystemNetHTTPClient.DoDisconnect: No connection to close", LogPlatform);
}

void TSystemNetHTTPClient::SetupHTTPClient() {
  KOVA_TRACK();
  if (!FClient) return;
  // MaxRedirects and SSLEnabled are not the platform's business: its own
  // redirect limit applies, and the URL's scheme decides on TLS.
  ApplyRuntimeTimeouts();
  // Redirects and user agent are handed over at set-up, whereas the request methods below refresh
  // the time-outs and default headers each time.
  FClient->SetFollowRedirects(HTTPConfig().FollowRedirects);
  FClient->SetUserAgent(HTTPConfig().UserAgent);
  ApplyHeaders(&HTTPConfig().DefaultHeaders(), false);
}

void TSystemNetHTTPClient::ApplyRuntimeTimeouts() {
  KOVA_TRACK();
  if (FClient) FClient->SetTimeouts(HTTPConfig().TimeoutMS);
}

void TSystemNetHTTPClient::ApplyHeaders(const THeaderList* AHeaders, bool AQuiet) {
  KOVA_TRACK();
  if (!FClient || !AHeaders) return;
  for (const auto& [name, value] : AHeaders->Entries()) {
    if (name.empty() || value.empty()) continue;
    // One header the platform client refuses is skipped, with a warning unless AQuiet, and the
    // remaining headers are still applied.
    try {
      FClient->SetCustomHeader(name, value);
    } catch (const std::exception& E) {
      if (!AQuiet) DevLogger->Log(Format("Warning: Could not set header %s: %s", name, E.what()), LogPlatform);
    }
  }
}

// Runs ASend and turns its answer or its exception into fields of AResponse, so callers look at
// Status instead of catching. The specific handlers stand first because C++ takes the first one
// that matches.
template <class TSend>
void TSystemNetHTTPClient::Perform(THTTPResponse& AResponse, TSend&& ASend) {
  KOVA_TRACK();
  try {
    const THTTPPlatformResponse answer = ASend();
    AResponse.StatusCode = answer.StatusCode;
    AResponse.StatusText = answer.StatusText;
    AResponse.Content = DecodeBody(answer.Body, answer.ContentTypeHeader);
    AResponse.ContentType = MediaTypeOf(answer.ContentTypeHeader);
    // Success judges the status code, Status the transport: a 404 gives Success false with Status
    // nsSuccess and no error text.
    AResponse.Success = answer.StatusCode >= 200 && answer.StatusCode < 300;
    AResponse.Status = nsSuccess;
    return;
  } catch (const ENetHTTPClientError& E) {
    AResponse.Status = nsProtocolError;
    AResponse.ErrorMessage = "HTTP error: " + E.Message;
  } catch (const ENetHTTPRequestError& E) {
    AResponse.Status = nsConnectionError;
    AResponse.ErrorMessage = "Request error: " + E.Message;
  } catch (const std::exception& E) {
    AResponse.Status = nsUnknownError;
    AResponse.ErrorMessage = std::string("Unexpected error: ") + E.what();
  } catch (...) {
    AResponse.Status = nsUnknownError;
    AResponse.ErrorMessage = "Unknown error occurred";
  }
  // Reached only after an exception. StatusCode may already be filled in if decoding the body
  // failed.
  AResponse.Success = false;
}

namespace {
int64_t MillisecondsSince(std::chrono::steady_clock::time_point AStart) {
  KOVA_TRACK();
  // The steady clock is not moved by changes to the system time. Fractions are cut off, so 1.9 ms
  // counts as 1.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - AStart).count();
}
}  // namespace

// FClient must not be null. It reads the headers back from the client, so it has to run after they
// are applied. AContent is logged even when the method sends no body.
void TSystemNetHTTPClient::LogPayload(const std::string& AMethod, const std::string& AURL,
                                      const std::string& AContent) const {
  KOVA_TRACK();
  DevLogger->Log("=== FULL HTTP REQUEST PAYLOAD ===", LogCompression);
  DevLogger->Log(Format("%s %s HTTP/1.1", AMethod, AURL), LogCompression);
  const std::string contentType = FClient->CustomHeader("Content-Type");
  if (!contentType.empty()) DevLogger->Log("Content-Type: " + contentType, LogCompression);
  // A custom User-Agent header takes precedence in the log over the agent set on the client.
  std::string agent = FClient->CustomHeader("User-Agent");
  if (agent.empty()) agent = FClient->UserAgent();
  if (!agent.empty()) DevLogger->Log("User-Agent: " + agent, LogCompression);
  if (!AContent.empty()) DevLogger->Log("Body: " + AContent, LogCompression);
  DevLogger->Log("=== END HTTP REQUEST PAYLOAD ===", LogCompression);
}

// Layers the headers from general to specific: configured defaults, then the caller's, then
// AContentType, each replacing an earlier entry of the same name. Failures come back in the
// response, which is not null on any return path.
std::unique_ptr<THTTPResponse> TSystemNetHTTPClient::DoExecuteHTTPRequest(THTTPMethod AMethod,
                                                                          const std::string& AURL,
                                                                          const std::string& AContent,
                                                                          const std::string& AContentType,
                                                                          const THeaderList* AHeaders) {
  KOVA_TRACK();
  auto response = std::make_unique<THTTPResponse>();
  if (!FClient) {
    response->Status = nsConnectionError;
    response->ErrorMessage = "HTTP client not initialized";
    return response;
  }
  const bool quiet = IsQuietURL(AURL);
  const std::string method = HTTPMethodName(AMethod);
  // Time is taken from before the headers are applied, so ElapsedMS includes that work and the
  // logging as well as the exchange.
  const auto start = std::chrono::steady_clock::now();
  ApplyRuntimeTimeouts();
  if (!quiet) DevLogger->Log(Format("Starting %s request to %s", method, AURL), LogCompression);
  ApplyHeaders(&HTTPConfig().DefaultHeaders(), quiet);
  ApplyHeaders(AHeaders, quiet);
  Perform(*response, [&] {
    // Set inside the callable so that a refused content type becomes nsProtocolError in the
    // response instead of escaping to the caller. Without content the type is not applied.
    if (!AContentType.empty() && !AContent.empty()) FClient->SetCustomHeader("Content-Type", AContentType);
    if (!quiet) LogPayload(method, AURL, AContent);
    const bool withBody = MethodSendsBody(AMethod) && !AContent.empty();
    return FClient->Send(method, AURL, withBody ? &AContent : nullptr);
  });
  // Set after Perform on success and failure alike; if no answer arrived, the log line shows
  // status 0.
  response->ElapsedMS = MillisecondsSince(start);
  if (!quiet)
    DevLogger->Log(Format("HTTP %s %s completed in %dms - Status: %d", method, AURL,
                          static_cast<int>(response->ElapsedMS), static_cast<int>(response->StatusCode)),
                   LogCompression);
  return response;
}

// Follows the same steps as DoExecuteHTTPRequest, but the method is POST and the form supplies
// both the body and its type.
std::unique_ptr<THTTPResponse> TSystemNetHTTPClient::DoExecuteHTTPMultipart(const std::string& AURL,
                                                                            const TMultipartFormData* AFormData,
                                                                            const THeaderList* AHeaders) {
  KOVA_TRACK();
  auto response = std::make_unique<THTTPResponse>();
  if (!FClient || !AFormData) {
    // If both the client and the form are missing, the missing client is the one reported.
    response->Status = FClient ? nsProtocolError : nsConnectionError;
    response->ErrorMessage = FClient ? "Multipart form data not provided" : "HTTP client not initialized";
    return response;
  }
  const bool quiet = IsQuietURL(AURL);
  const auto start = std::chrono::steady_clock::now();
  ApplyRuntimeTimeouts();
  ApplyHeaders(&HTTPConfig().DefaultHeaders(), quiet);
  ApplyHeaders(AHeaders, quiet);
  Perform(*response, [&] {
    // The custom Content-Type goes, so that the form's own, with its boundary, is sent.
    FClient->SetCustomHeader("Content-Type", "");
    // The local string must outlive the Send call that takes its address. Body and content type
    // come from the same form object, so the boundary in the header matches the delimiters in the
    // body.
    const std::string body = AFormData->Encode();
    return FClient->Send("POST", AURL, &body, AFormData->ContentType());
  });
  response->ElapsedMS = MillisecondsSince(start);
  if (!quiet)
    DevLogger->Log(Format("HTTP POST multipart %s completed in %dms - Status: %d", AURL,
                          static_cast<int>(response->ElapsedMS), static_cast<int>(response->StatusCode)),
                   LogCompression);
  return response;
}

}  // namespace Kova
