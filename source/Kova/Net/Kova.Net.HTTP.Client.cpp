/*
 * Holds the parts of HTTP that need no platform: header lists, default headers, multipart encoding
 * and the shortcut from a plain request to a GET. The request itself goes through the virtual
 * DoExecuteHTTPRequest, which a back end supplies. Header lists store no empty values, so an empty
 * result from Value means the name is absent.
 */
#include "Kova.Net.HTTP.Client.h"

#include <algorithm>
#include <atomic>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void THeaderList::Set(const std::string& AName, const std::string& AValue) {
  KOVA_TRACK();
  if (AValue.empty()) {
    Remove(AName);
    return;
  }
  // Updating in place keeps the entry's position and at most one entry per name, which lets Value
  // stop at its first match.
  for (TEntry& entry : FEntries)
    if (SameText(entry.first, AName)) {
      entry.second = AValue;
      return;
    }
  FEntries.emplace_back(AName, AValue);
}

void THeaderList::Remove(const std::string& AName) {
  KOVA_TRACK();
  std::erase_if(FEntries, [&](const TEntry& entry) { return SameText(entry.first, AName); });
}

std::string THeaderList::Value(const std::string& AName) const {
  KOVA_TRACK();
  for (const TEntry& entry : FEntries)
    if (SameText(entry.first, AName)) return entry.second;
  return {};
}

THTTPResponse::THTTPResponse() {
  KOVA_TRACK();
  Clear();
}

// The base constructor can only reach the base Clear, so this class's constructor calls Clear
// again to set the fields added here.
void THTTPResponse::Clear() {
  KOVA_TRACK();
  TKovaNetResponse::Clear();
  StatusCode = 0;
  StatusText.clear();
  Content.clear();
  ContentType.clear();
  Headers.Clear();
}

THTTPConfig::THTTPConfig() {
  KOVA_TRACK();
  FDefaultHeaders.Set("Accept", "application/json, text/plain, */*");
  FDefaultHeaders.Set("User-Agent", UserAgent);
}

void THTTPConfig::AddDefaultHeader(const std::string& AName, const std::string& AValue) {
  KOVA_TRACK();
  FDefaultHeaders.Set(AName, AValue);
}

void THTTPConfig::RemoveDefaultHeader(const std::string& AName) {
  KOVA_TRACK();
  FDefaultHeaders.Remove(AName);
}

TMultipartFormData::TMultipartFormData() {
  KOVA_TRACK();
  // Unique within the process; a part that contains it would end the body early.
  static std::atomic<uint64_t> counter{0};
  // The increment comes first, so the first form's boundary ends in 0000000000000001; the atomic
  // counter keeps forms built on different threads distinct.
  FBoundary = Format("----KovaFormBoundary%016llx", static_cast<unsigned long long>(++counter));
}

void TMultipartFormData::AddField(const std::string& AName, const std::string& AValue) {
  KOVA_TRACK();
  // The empty file name and content type make Encode leave out both the filename attribute and the
  // Content-Type line.
  FParts.push_back({AName, "", "", AValue});
}

void TMultipartFormData::AddFile(const std::string& AName, const std::string& AFileName,
                                 const std::string& AContentType, const std::string& ABytes) {
  KOVA_TRACK();
  FParts.push_back({AName, AFileName, AContentType.empty() ? "application/octet-stream" : AContentType, ABytes});
}

std::string TMultipartFormData::ContentType() const {
  KOVA_TRACK();
  return "multipart/form-data; boundary=" + FBoundary;
}

// Each part is a delimiter line, its headers, a blank line and its bytes. A form without parts
// yields just the closing delimiter.
std::string TMultipartFormData::Encode() const {
  KOVA_TRACK();
  std::string body;
  for (const TPart& part : FParts) {
    body += "--" + FBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + part.Name + "\"";
    if (!part.FileName.empty()) body += "; filename=\"" + part.FileName + "\"";
    body += "\r\n";
    if (!part.ContentType.empty()) body += "Content-Type: " + part.ContentType + "\r\n";
    body += "\r\n" + part.Bytes + "\r\n";
  }
  body += "--" + FBoundary + "--\r\n";
  return body;
}

TKovaHTTPClient::TKovaHTTPClient() : TKovaNetClient(npHTTP) {
  KOVA_TRACK();
  // HTTPConfig() casts the configuration to THTTPConfig without a check, so the plain one made by
  // the base constructor must be replaced before anyone asks for it.
  ReplaceConfig(std::make_unique<THTTPConfig>());
}

std::unique_ptr<THTTPResponse> TKovaHTTPClient::GET(const std::string& AURL, const THeaderList* AHeaders) {
  KOVA_TRACK();
  return DoExecuteHTTPRequest(hmGET, AURL, "", "", AHeaders);
}

std::unique_ptr<TKovaNetResponse> TKovaHTTPClient::DoExecuteRequest(const std::string& ARequest) {
  KOVA_TRACK();
  return GET(ARequest);
}

}  // namespace Kova
