#pragma once
// The abstract HTTP client over the net client: methods, name=value header
// lists, the HTTP configuration and response, multipart form data.
//  - THeaderList: names compare without regard to case; Set replaces an
//    existing entry in place, appends a new one, and removes the entry when
//    the value is empty.
//  - A new THTTPConfig holds the default headers "Accept" and "User-Agent"
//    (the user agent of that moment: a later change of UserAgent leaves the
//    header as it was), follows redirects, and has SSL on.
//  - A plain request of an HTTP client is a GET of that URL.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Net.Core.NetClient.h"

namespace Kova {

enum THTTPMethod : uint8_t { hmGET, hmPOST, hmPUT, hmDELETE, hmPATCH, hmHEAD, hmOPTIONS };

class THeaderList {
public:
  using TEntry = std::pair<std::string, std::string>;

  void Set(const std::string& AName, const std::string& AValue);
  void Remove(const std::string& AName);
  // Empty when the name is not listed.
  std::string Value(const std::string& AName) const;
  void Clear() { FEntries.clear(); }
  const std::vector<TEntry>& Entries() const { return FEntries; }

private:
  std::vector<TEntry> FEntries;
};

// Clear also empties the status code, texts and headers.
class THTTPResponse : public TKovaNetResponse {
public:
  THTTPResponse();

  void Clear() override;

  int32_t StatusCode;
  std::string StatusText;
  std::string Content;
  std::string ContentType;
  THeaderList Headers;
};

class THTTPConfig : public TKovaNetConfig {
public:
  THTTPConfig();

  void AddDefaultHeader(const std::string& AName, const std::string& AValue);
  void RemoveDefaultHeader(const std::string& AName);
  const THeaderList& DefaultHeaders() const { return FDefaultHeaders; }

  bool SSLEnabled = true;
  bool FollowRedirects = true;
  int32_t MaxRedirects = 5;

private:
  THeaderList FDefaultHeaders;
};

// Fields and files of a multipart/form-data body, in the order added.
class TMultipartFormData {
public:
  TMultipartFormData();

  void AddField(const std::string& AName, const std::string& AValue);
  void AddFile(const std::string& AName, const std::string& AFileName, const std::string& AContentType,
               const std::string& ABytes);
  // "multipart/form-data; boundary=..." for the body Encode gives.
  std::string ContentType() const;
  std::string Encode() const;

private:
  struct TPart {
    std::string Name;
    std::string FileName;
    std::string ContentType;
    std::string Bytes;
  };
  std::string FBoundary;
  std::vector<TPart> FParts;
};

class TKovaHTTPClient : public TKovaNetClient {
public:
  TKovaHTTPClient();

  std::unique_ptr<THTTPResponse> GET(const std::string& AURL, const THeaderList* AHeaders = nullptr);
  std::unique_ptr<TKovaNetResponse> DoExecuteRequest(const std::string& ARequest) override;
  // AHeaders may be null.
  virtual std::unique_ptr<THTTPResponse> DoExecuteHTTPRequest(THTTPMethod AMethod, const std::string& AURL,
                                                              const std::string& AContent,
                                                              const std::string& AContentType,
                                                              const THeaderList* AHeaders) = 0;
  virtual std::unique_ptr<THTTPResponse> DoExecuteHTTPMultipart(const std::string& AURL,
                                                                const TMultipartFormData* AFormData,
                                                                const THeaderList* AHeaders) = 0;

  THTTPConfig& HTTPConfig() const { return static_cast<THTTPConfig&>(Config()); }
};

}  // namespace Kova
