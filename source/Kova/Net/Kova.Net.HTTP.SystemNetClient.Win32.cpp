// The system HTTP client on Windows: WinHTTP, one session per request, so the
// user agent, time-outs and redirect policy of that moment apply.
#include <windows.h>
#include <winhttp.h>

#include "Kova.Net.HTTP.SystemNetClient.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// unique_ptr does not call the closer for a null handle, so a failed open can be tested and raised
// without closing anything.
struct THandleCloser {
  void operator()(HINTERNET AHandle) const { WinHttpCloseHandle(AHandle); }
};
using THandle = std::unique_ptr<void, THandleCloser>;

// Errors of the URL or of the server's answer are the protocol's; every other
// failure means the request could not be carried out.
bool IsProtocolError(DWORD ACode) {
  KOVA_TRACK();
  switch (ACode) {
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_REDIRECT_FAILED:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
    case ERROR_WINHTTP_INVALID_HEADER:
      return true;
    // A time-out or a refused connection lands here, is thrown as ENetHTTPRequestError and ends up
    // as nsConnectionError in the response.
    default:
      return false;
  }
}

// Call directly after the failed WinHTTP call, since a later API call may overwrite the thread's
// last error. The exception unwinds through the caller's THandle objects, which closes whatever
// was already open.
[[noreturn]] void RaiseLastError(const char* AStep) {
  KOVA_TRACK();
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  // WinHTTP's own messages live in winhttp.dll, hence the module lookup beside the system table.
  // Inserts are ignored because no arguments are passed for them. The system allocates the text,
  // so it must go back through LocalFree.
  FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string described = text ? std::string(Trim(FromWide(text))) : std::string();
  if (text) LocalFree(text);
  // Error 12002 from sending gives "WinHttpSendRequest failed with error 12002 (...)"; without a
  // description the parentheses are left out. The temporary behind c_str() lives until the whole
  // Format expression ends.
  const std::string message =
      Format("%s failed with error %d%s", AStep, static_cast<int>(code), described.empty() ? "" : (" (" + described + ")").c_str());
  if (IsProtocolError(code)) throw ENetHTTPClientError(message);
  throw ENetHTTPRequestError(message);
}

// Asks for the size first, then for the text. Sizes are in bytes: for "OK" the first call reports
// 6, terminator included, and the second 4, so the final resize trims the string to two
// characters. A header the answer lacks gives an empty string, not an error.
std::wstring QueryHeader(HINTERNET ARequest, DWORD AInfoLevel) {
  KOVA_TRACK();
  DWORD size = 0;
  WinHttpQueryHeaders(ARequest, AInfoLevel, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(ARequest, AInfoLevel, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  value.resize(size / sizeof(wchar_t));
  return value;
}

class TWinHTTPClient : public THTTPPlatformClient {
protected:
  THTTPPlatformResponse Execute(const THTTPPlatformRequest& ARequest) override;
};

THTTPPlatformResponse TWinHTTPClient::Execute(const THTTPPlatformRequest& ARequest) {
  KOVA_TRACK();
  const std::wstring url = ToWide(ARequest.URL);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 with a null pointer asks for a pointer into url instead of a copy. The parts
  // are therefore not null-terminated and must be read with their lengths while url is alive.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) RaiseLastError("WinHttpCrackUrl");
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // The three handles are declared in order of dependence, so they are closed in reverse: request,
  // connection, session. Flags of 0 make the session synchronous, and each call below finishes
  // before the next starts.
  const THandle session(WinHttpOpen(ToWide(ARequest.UserAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) RaiseLastError("WinHttpOpen");
  // The same limit goes to name resolution, connecting, sending and receiving separately. With
  // 10000 each phase may take ten seconds, so a whole request can last longer than TimeoutMS.
  const int timeout = ARequest.TimeoutMS;
  if (!WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout)) RaiseLastError("WinHttpSetTimeouts");
  const THandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) RaiseLastError("WinHttpConnect");
  // TLS is switched on by this flag, not by the port; the port comes from the URL or, if it names
  // none, from its scheme.
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  const THandle request(WinHttpOpenRequest(connection.get(), ToWide(ARequest.Method).c_str(), path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) RaiseLastError("WinHttpOpenRequest");
  // The wait for the answer's head has a time-out of its own.
  DWORD responseTimeout = static_cast<DWORD>(timeout);
  WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
  DWORD policy = ARequest.FollowRedirects ? WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  for (const auto& [name, value] : ARequest.Headers) {
    const std::wstring line = ToWide(name + ": " + value);
    // The two flags together replace a header of the same name or add it when there is none.
    if (!WinHttpAddRequestHeaders(request.get(), line.c_str(), static_cast<DWORD>(-1L),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
      RaiseLastError("WinHttpAddRequestHeaders");
  }
  // The API takes a non-const pointer but only reads the data. Passing length both as the size
  // given here and as the total says that no further body data follows.
  void* body = ARequest.HasBody ? const_cast<char*>(ARequest.Body.data()) : WINHTTP_NO_REQUEST_DATA;
  const DWORD length = ARequest.HasBody ? static_cast<DWORD>(ARequest.Body.size()) : 0;
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, length, length, 0))
    RaiseLastError("WinHttpSendRequest");
  // Must follow the send and come before any header query or read, as it waits for the answer's
  // head.
  if (!WinHttpReceiveResponse(request.get(), nullptr)) RaiseLastError("WinHttpReceiveResponse");

  THTTPPlatformResponse response;
  DWORD status = 0;
  DWORD size = sizeof(status);
  // The number flag makes WinHTTP write a DWORD instead of text. A missing status raises an error,
  // while a missing status text or content type just stays empty. A status such as 404 is a normal
  // answer here and does not throw.
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    RaiseLastError("WinHttpQueryHeaders");
  response.StatusCode = static_cast<int32_t>(status);
  response.StatusText = FromWide(QueryHeader(request.get(), WINHTTP_QUERY_STATUS_TEXT));
  response.ContentTypeHeader = FromWide(QueryHeader(request.get(), WINHTTP_QUERY_CONTENT_TYPE));
  // Reads until nothing more is available. A read may deliver fewer bytes than were announced, so
  // only the count in read is appended.
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available)) RaiseLastError("WinHttpQueryDataAvailable");
    if (available == 0) break;
    std::string chunk(available, '\0');
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), chunk.data(), available, &read)) RaiseLastError("WinHttpReadData");
    if (read == 0) break;
    response.Body.append(chunk.data(), read);
  }
  return response;
}

}  // namespace

std::unique_ptr<THTTPPlatformClient> CreateSystemHTTPClient() {
  KOVA_TRACK();
  return std::make_unique<TWinHTTPClient>();
}

}  // namespace Kova
