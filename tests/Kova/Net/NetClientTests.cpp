// The HTTP configuration's defaults and its name=value header list, a fresh
// and a cleared response, and the debug lines a client writes to standard
// output.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FakePlatformClient.h"
#include "Kova.Net.HTTP.Client.h"

namespace Kova {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(HTTPConfig, ANewConfigurationListsAcceptThenItsUserAgentAndWaitsTenSeconds) {
  THTTPConfig config;
  EXPECT_EQ(config.DefaultHeaders().Entries(),
            (Entries{{"Accept", "application/json, text/plain, */*"}, {"User-Agent", "Kova Net Client 1.0"}}));
  EXPECT_EQ(config.TimeoutMS, 10000);
  EXPECT_TRUE(config.FollowRedirects);
  EXPECT_EQ(config.MaxRedirects, 5);
  config.UserAgent = "Pellu 2";
  EXPECT_EQ(config.DefaultHeaders().Value("User-Agent"), "Kova Net Client 1.0")
      << "the header keeps the agent of the moment it was made";
}

TEST(HTTPConfig, HeaderNamesCompareWithoutCaseAndAnEmptyValueRemoves) {
  // A name that matches an entry keeps that entry's place and spelling, so accept still reads
  // Accept; a new name goes to the end, and an empty value takes the entry out.
  const struct {
    const char* Name;
    const char* Value;
    Entries Expected;
  } cases[] = {
      {"accept", "text/html", {{"Accept", "text/html"}, {"User-Agent", "Kova Net Client 1.0"}}},
      {"X-Trace", "7",
       {{"Accept", "application/json, text/plain, */*"}, {"User-Agent", "Kova Net Client 1.0"}, {"X-Trace", "7"}}},
      {"ACCEPT", "", {{"User-Agent", "Kova Net Client 1.0"}}},
  };
  for (const auto& c : cases) {
    // A configuration of its own for each case, as a changed list would carry over into the next
    // expectation.
    THTTPConfig config;
    config.AddDefaultHeader(c.Name, c.Value);
    EXPECT_EQ(config.DefaultHeaders().Entries(), c.Expected) << c.Name << "=" << c.Value;
  }
  THTTPConfig config;
  config.RemoveDefaultHeader("user-agent");
  // Removing a name that is not in the list is no error and leaves the other entries alone.
  config.RemoveDefaultHeader("Missing");
  EXPECT_EQ(config.DefaultHeaders().Entries(), (Entries{{"Accept", "application/json, text/plain, */*"}}));
}

TEST(HTTPResponse, AFreshResponseHasNoAnswerYet) {
  const THTTPResponse response;
  EXPECT_FALSE(response.Success);
  // Status and StatusCode must not look like an outcome before a request has run: 0 is no HTTP
  // status code.
  EXPECT_EQ(response.Status, nsUnknownError);
  EXPECT_EQ(response.StatusCode, 0);
  EXPECT_TRUE(response.Headers.Entries().empty());
}

// Every field as a response without an answer has it.
void ExpectNoAnswer(const THTTPResponse& AResponse, const std::string& AContext) {
  // EXPECT rather than ASSERT, so one run lists all the fields that were left over; the context
  // names the case, which the failing line alone would not tell.
  EXPECT_FALSE(AResponse.Success) << AContext;
  EXPECT_EQ(AResponse.ErrorMessage, "") << AContext;
  EXPECT_EQ(AResponse.ElapsedMS, 0) << AContext;
  EXPECT_EQ(AResponse.Status, nsUnknownError) << AContext;
  EXPECT_EQ(AResponse.StatusCode, 0) << AContext;
  EXPECT_EQ(AResponse.StatusText, "") << AContext;
  EXPECT_EQ(AResponse.Content, "") << AContext;
  EXPECT_EQ(AResponse.ContentType, "") << AContext;
  EXPECT_TRUE(AResponse.Headers.Entries().empty()) << AContext;
}

TEST(HTTPResponse, ClearThroughTheBaseResetsEveryFieldOfTheHTTPResponse) {
  // Each entry changes one field, so a field that Clear forgets is named in the failure. A new
  // field in the response needs an entry here and a check in ExpectNoAnswer.
  const struct {
    const char* Field;
    std::function<void(THTTPResponse&)> Change;
  } cases[] = {
      {"Success", [](THTTPResponse& r) { r.Success = true; }},
      {"ErrorMessage", [](THTTPResponse& r) { r.ErrorMessage = "Request error: refused"; }},
      {"ElapsedMS", [](THTTPResponse& r) { r.ElapsedMS = 3000000000LL; }},
      {"Status", [](THTTPResponse& r) { r.Status = nsSuccess; }},
      {"StatusCode", [](THTTPResponse& r) { r.StatusCode = 404; }},
      {"StatusText", [](THTTPResponse& r) { r.StatusText = "Not Found"; }},
      {"Content", [](THTTPResponse& r) { r.Content = "gone"; }},
      {"ContentType", [](THTTPResponse& r) { r.ContentType = "text/plain"; }},
      {"Headers", [](THTTPResponse& r) { r.Headers.Set("Retry-After", "5"); }},
  };
  // Collects all the changes and is cleared once at the end, where the single responses have one
  // change each.
  THTTPResponse all;
  ExpectNoAnswer(all, "a new response");
  for (const auto& c : cases) {
    THTTPResponse response;
    c.Change(response);
    c.Change(all);
    // Called through a base reference, so the derived fields are reset only if Clear is virtual
    // and overridden.
    static_cast<TKovaNetResponse&>(response).Clear();
    ExpectNoAnswer(response, c.Field);
  }
  static_cast<TKovaNetResponse&>(all).Clear();
  ExpectNoAnswer(all, "every field changed");
}

TEST(NetResponse, ClearResetsTheOutcomeOfAPlainResponse) {
  TKovaNetResponse response;
  response.Success = true;
  response.ErrorMessage = "late";
  response.ElapsedMS = 7;
  response.Status = nsTimeout;
  response.Clear();
  EXPECT_FALSE(response.Success);
  EXPECT_EQ(response.ErrorMessage, "");
  EXPECT_EQ(response.ElapsedMS, 0);
  EXPECT_EQ(response.Status, nsUnknownError);
}

TEST(NetClient, RequestAndResponseLinesGoToStandardOutputOnlyWithDebugLogging) {
  THTTPResponse answered;
  answered.Success = true;
  answered.ElapsedMS = 12;
  THTTPResponse failed;
  // Above 2147483647, the largest signed 32-bit value, so a narrower counter or format would show
  // a different number. Success stays false from the start.
  failed.ElapsedMS = 3000000000LL;
  failed.ErrorMessage = "Request error: connection refused";
  const struct {
    bool DebugLogging;
    std::function<void(Testing::TFakeBackedHTTPClient&)> Write;
    const char* Output;
  } cases[] = {
      {true, [](auto& c) { c.LogRequest("http://127.0.0.1/items"); }, "Request: http://127.0.0.1/items\n"},
      {false, [](auto& c) { c.LogRequest("http://127.0.0.1/items"); }, ""},
      {true, [&](auto& c) { c.LogResponse(answered); }, "Response: Success=True, ElapsedMS=12, Error=\n"},
      {true, [&](auto& c) { c.LogResponse(failed); },
       "Response: Success=False, ElapsedMS=3000000000, Error=Request error: connection refused\n"},
      {false, [&](auto& c) { c.LogResponse(failed); }, ""},
  };
  for (const auto& c : cases) {
    // Made anew per case and before the capture begins, so that what is captured comes from the
    // one call to Write.
    TOwnedPtr<Testing::TFakeBackedHTTPClient> client{New<Testing::TFakeBackedHTTPClient>()};
    client->Config().DebugLogging = c.DebugLogging;
    testing::internal::CaptureStdout();
    c.Write(*client);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Output);
  }
}

TEST(MultipartFormData, EachPartStandsBetweenBoundariesAndTheLastBoundaryClosesTheBody) {
  TMultipartFormData form;
  form.AddField("deck", "es-nl");
  // The content has a line break of its own, which must come through unchanged and not be taken
  // for the end of the part.
  form.AddFile("log", "today.txt", "text/plain", "line 1\r\nline 2");
  const std::string type = form.ContentType();
  const std::string prefix = "multipart/form-data; boundary=";
  // rfind from position 0 can match only at the start, so it tests for a prefix. ASSERT, because
  // the substr below would cut a wrong boundary, or throw, from any other text.
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  const std::string boundary = type.substr(prefix.size());
  // The boundary comes from ContentType, so equality also shows that both calls use the same one.
  // Each part opens with -- and the boundary; the final one has -- after it as well.
  EXPECT_EQ(form.Encode(), "--" + boundary + "\r\nContent-Disposition: form-data; name=\"deck\"\r\n\r\nes-nl\r\n--" +
                               boundary +
                               "\r\nContent-Disposition: form-data; name=\"log\"; filename=\"today.txt\"\r\n"
                               "Content-Type: text/plain\r\n\r\nline 1\r\nline 2\r\n--" +
                               boundary + "--\r\n");
  EXPECT_NE(TMultipartFormData().ContentType(), type) << "each form has a boundary of its own";
}

}  // namespace
}  // namespace Kova
