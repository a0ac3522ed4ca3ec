// The system HTTP client's own rules on a stand-in platform client: how an
// answer or a failure becomes a response, which requests carry a body, which
// headers go out and that they stay, and that requests to the log collector
// write no log lines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FakePlatformClient.h"
#include "Kova.Dev.Logger.h"

namespace Kova {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using Testing::TFakeBackedHTTPClient;

class SystemNetClientTest : public testing::Test {
protected:
  void SetUp() override { Client->Initialize(); }

  TOwnedPtr<TFakeBackedHTTPClient> Client{New<TFakeBackedHTTPClient>()};
};

// Names are compared exactly, case included. The marker tells a header that is missing from one
// with an empty value.
std::string HeaderOf(const THTTPPlatformRequest& ARequest, const std::string& AName) {
  for (const auto& [name, value] : ARequest.Headers)
    if (name == AName) return value;
  return "<none>";
}

// Status tells whether an answer arrived, Success whether its code lies from 200 to 299: a 404 has
// Status nsSuccess, Success false and no error message. What the platform client throws is sorted
// by type, from the request error through the client error and other standard exceptions to a
// thrown 42, which has no text to pass on. In each of these cases GET still returns a response
// instead of letting the exception out.
TEST_F(SystemNetClientTest, AnAnswerIsASuccessfulRequestAndAFailureNamesItsKind) {
  const auto answer = [](int code) {
    return [code](const THTTPPlatformRequest&) { return THTTPPlatformResponse{code, "Status", "body", ""}; };
  };
  const struct {
    std::function<THTTPPlatformResponse(const THTTPPlatformRequest&)> Answer;
    bool Success;
    TNetStatus Status;
    int32_t StatusCode;
    const char* ErrorMessage;
  } cases[] = {
      {answer(200), true, nsSuccess, 200, ""},
      {answer(299), true, nsSuccess, 299, ""},
      {answer(199), false, nsSuccess, 199, ""},
      {answer(301), false, nsSuccess, 301, ""},
      {answer(404), false, nsSuccess, 404, ""},
      {answer(500), false, nsSuccess, 500, ""},
      {[](const THTTPPlatformRequest&) -> THTTPPlatformResponse { throw ENetHTTPRequestError("connection refused"); },
       false, nsConnectionError, 0, "Request error: connection refused"},
      {[](const THTTPPlatformRequest&) -> THTTPPlatformResponse { throw ENetHTTPClientError("invalid URL"); }, false,
       nsProtocolError, 0, "HTTP error: invalid URL"},
      {[](const THTTPPlatformRequest&) -> THTTPPlatformResponse { throw std::runtime_error("out of handles"); }, false,
       nsUnknownError, 0, "Unexpected error: out of handles"},
      {[](const THTTPPlatformRequest&) -> THTTPPlatformResponse { throw 42; }, false, nsUnknownError, 0,
       "Unknown error occurred"},
  };
  for (const auto& c : cases) {
    // The same client runs through all cases, so a failure must leave it fit for the next request.
    Client->Fake->Answer = c.Answer;
    const auto response = Client->GET("http://example.test/items");
    SCOPED_TRACE(c.ErrorMessage);
    EXPECT_EQ(response->Success, c.Success);
    EXPECT_EQ(response->Status, c.Status);
    EXPECT_EQ(response->StatusCode, c.StatusCode);
    EXPECT_EQ(response->ErrorMessage, c.ErrorMessage);
    EXPECT_EQ(response->Content, c.Status == nsSuccess ? "body" : "");
  }
}

TEST_F(SystemNetClientTest, WithoutAPlatformClientEveryRequestAnswersNotInitialized) {
  TOwnedPtr<TFakeBackedHTTPClient> fresh{New<TFakeBackedHTTPClient>()};
  // The form is a real one, so the multipart answer stems from the missing platform client and not
  // from missing form data.
  TMultipartFormData form;
  for (const auto& response : {fresh->GET("http://example.test/"), fresh->DoExecuteHTTPMultipart("http://x/", &form, nullptr)}) {
    EXPECT_FALSE(response->Success);
    EXPECT_EQ(response->Status, nsConnectionError);
    EXPECT_EQ(response->ErrorMessage, "HTTP client not initialized");
  }
}

// A body goes out for POST, PUT and PATCH, and then only if there is content. A POST with empty
// content drops its content type too, while a GET drops the content but still sends the content
// type it was given.
TEST_F(SystemNetClientTest, OnlyPostPutAndPatchCarryTheirContentAndContentTypeNeedsContent) {
  const struct {
    THTTPMethod Method;
    const char* Content;
    const char* ContentType;
    const char* Name;
    bool HasBody;
    const char* SentType;
  } cases[] = {
      {hmPOST, "{\"a\":1}", "application/json", "POST", true, "application/json"},
      {hmPUT, "x=1", "text/plain", "PUT", true, "text/plain"},
      {hmPATCH, "ñ", "", "PATCH", true, "<none>"},
      {hmPOST, "", "application/json", "POST", false, "<none>"},
      {hmGET, "ignored", "text/plain", "GET", false, "text/plain"},
      {hmDELETE, "ignored", "", "DELETE", false, "<none>"},
      {hmHEAD, "", "", "HEAD", false, "<none>"},
      {hmOPTIONS, "", "", "OPTIONS", false, "<none>"},
  };
  for (const auto& c : cases) {
    // A content type stays on a client for later requests, so reusing one would let "text/plain"
    // from the PUT show up in the PATCH case, which expects none.
    TOwnedPtr<TFakeBackedHTTPClient> client{New<TFakeBackedHTTPClient>()};
    client->Initialize();
    client->DoExecuteHTTPRequest(c.Method, "http://example.test/a", c.Content, c.ContentType, nullptr);
    ASSERT_EQ(client->Fake->Requests.size(), 1u);
    const THTTPPlatformRequest& sent = client->Fake->Requests[0];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sent.Method, c.Name);
    EXPECT_EQ(sent.HasBody, c.HasBody);
    EXPECT_EQ(sent.Body, c.HasBody ? c.Content : "");
    EXPECT_EQ(HeaderOf(sent, "Content-Type"), c.SentType);
  }
}

// Each request first sets the defaults again and then its own headers over them; earlier extras
// are not removed. So "accept" changes the value of Accept for one request, the third has the
// default back, and X-Trace and the content type of the POST remain.
TEST_F(SystemNetClientTest, HeadersStayOnTheClientAndARequestHeaderOverridesADefault) {
  Client->DoExecuteHTTPRequest(hmPOST, "http://example.test/a", "{}", "application/json", nullptr);
  THeaderList own;
  own.Set("accept", "text/html");
  own.Set("X-Trace", "7");
  Client->GET("http://example.test/b", &own);
  Client->GET("http://example.test/c");
  ASSERT_EQ(Client->Fake->Requests.size(), 3u);
  EXPECT_EQ(Client->Fake->Requests[1].Headers,
            (Entries{{"Accept", "text/html"}, {"User-Agent", "Kova Net Client 1.0"}, {"Content-Type", "application/json"},
                     {"X-Trace", "7"}}));
  EXPECT_EQ(Client->Fake->Requests[2].Headers,
            (Entries{{"Accept", "application/json, text/plain, */*"}, {"User-Agent", "Kova Net Client 1.0"},
                     {"Content-Type", "application/json"}, {"X-Trace", "7"}}))
      << "the defaults are set again, the request's own and the content type stay";
}

// Client was initialized before its time-out changed, so the 2500 has to be picked up at the
// request. The redirect and user-agent settings are made before Initialize. Left alone, the
// time-out is 10000 and redirects are followed.
TEST_F(SystemNetClientTest, TheConfigurationReachesThePlatformAndANewTimeOutAppliesToTheNextRequest) {
  Client->HTTPConfig().TimeoutMS = 2500;
  Client->GET("http://example.test/");
  TOwnedPtr<TFakeBackedHTTPClient> other{New<TFakeBackedHTTPClient>()};
  other->HTTPConfig().FollowRedirects = false;
  other->HTTPConfig().UserAgent = "Pellu 2";
  other->Initialize();
  other->GET("http://example.test/");
  ASSERT_EQ(Client->Fake->Requests.size(), 1u);
  ASSERT_EQ(other->Fake->Requests.size(), 1u);
  EXPECT_EQ(Client->Fake->Requests[0].TimeoutMS, 2500);
  EXPECT_TRUE(Client->Fake->Requests[0].FollowRedirects);
  EXPECT_EQ(other->Fake->Requests[0].TimeoutMS, 10000);
  EXPECT_FALSE(other->Fake->Requests[0].FollowRedirects);
  EXPECT_EQ(other->Fake->Requests[0].UserAgent, "Pellu 2");
}

TEST_F(SystemNetClientTest, AHeaderThePlatformRefusesIsReportedAndTheNextIsStillSet) {
  THeaderList own;
  // Put in first, so that X-Good shows that setting headers goes on after a refusal.
  own.Set("Bad Name", "x");
  own.Set("X-Good", "1");
  TLogCapture capture;
  Client->GET("http://example.test/", &own);
  EXPECT_TRUE(capture.Contains("Warning: Could not set header Bad Name: Invalid header name \"Bad Name\""));
  ASSERT_EQ(Client->Fake->Requests.size(), 1u);
  EXPECT_EQ(HeaderOf(Client->Fake->Requests[0], "X-Good"), "1");
  EXPECT_EQ(HeaderOf(Client->Fake->Requests[0], "Bad Name"), "<none>");
}

TEST_F(SystemNetClientTest, ARequestIsLoggedUnlessItGoesToTheLogCollector) {
  THeaderList refused;
  // The warning about a refused header is among the log lines that must stay away, so each
  // collector request carries such a header.
  refused.Set("Bad Name", "x");
  // The three URLs cover the port without the path, the path without the port, and both together.
  for (const char* url : {"http://collector:7070/x", "http://collector/api/log", "http://10.0.0.2:7070/api/log/batch"}) {
    // Failures have to be silent too: a line logged here could itself become a request to the
    // collector, which would then log again.
    for (const bool fails : {false, true}) {
      Client->Fake->Answer = [fails](const THTTPPlatformRequest&) -> THTTPPlatformResponse {
        if (fails) throw ENetHTTPRequestError("connection refused");
        return {200, "OK", "", ""};
      };
      TLogCapture capture;
      Client->DoExecuteHTTPRequest(hmPOST, url, "{\"m\":1}", "application/json", &refused);
      TMultipartFormData form;
      Client->DoExecuteHTTPMultipart(url, &form, &refused);
      EXPECT_EQ(capture.Lines(), std::vector<std::string>()) << url << (fails ? " failing" : "");
    }
  }
  Client->Fake->Answer = [](const THTTPPlatformRequest&) { return THTTPPlatformResponse{201, "Created", "", ""}; };
  TLogCapture capture;
  Client->DoExecuteHTTPRequest(hmPOST, "http://example.test/items", "{\"m\":1}", "application/json", nullptr);
  const std::vector<std::string> lines = capture.Lines();
  // Seven lines are known word for word; the last holds the elapsed time and is checked by its
  // start and end. The count must hold first, as the range below stops one short of the end.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1),
            (std::vector<std::string>{"Starting POST request to http://example.test/items",
                                      "=== FULL HTTP REQUEST PAYLOAD ===", "POST http://example.test/items HTTP/1.1",
                                      "Content-Type: application/json", "User-Agent: Kova Net Client 1.0",
                                      "Body: {\"m\":1}", "=== END HTTP REQUEST PAYLOAD ==="}));
  EXPECT_TRUE(lines.back().starts_with("HTTP POST http://example.test/items completed in ")) << lines.back();
  EXPECT_TRUE(lines.back().ends_with("ms - Status: 201")) << lines.back();
}

// The upload replaces the content type that the earlier POST left on the client and leaves none
// behind, so the GET after it sends no Content-Type at all.
TEST_F(SystemNetClientTest, FormDataGoesOutWithItsOwnContentTypeInPlaceOfTheCustomOne) {
  Client->DoExecuteHTTPRequest(hmPOST, "http://example.test/a", "{}", "application/json", nullptr);
  TMultipartFormData form;
  form.AddField("deck", "es-nl");
  std::vector<std::string> lines;
  // The lambda runs at once and limits the capture to the upload; the lines are copied out before
  // the capture ends.
  const auto response = [&] {
    TLogCapture capture;
    auto answer = Client->DoExecuteHTTPMultipart("http://example.test/upload", &form, nullptr);
    lines = capture.Lines();
    return answer;
  }();
  Client->GET("http://example.test/after");
  ASSERT_EQ(Client->Fake->Requests.size(), 3u);
  const THTTPPlatformRequest& sent = Client->Fake->Requests[1];
  EXPECT_EQ(sent.Method, "POST");
  EXPECT_TRUE(sent.HasBody);
  // Encoding again must give the same bytes, so the form has to keep its boundary between calls.
  EXPECT_EQ(sent.Body, form.Encode());
  EXPECT_EQ(HeaderOf(sent, "Content-Type"), form.ContentType());
  EXPECT_EQ(HeaderOf(Client->Fake->Requests[2], "Content-Type"), "<none>") << "the custom content type is gone";
  EXPECT_TRUE(response->Success);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("HTTP POST multipart http://example.test/upload completed in ")) << lines[0];

  // A null form is refused before anything is sent: the request count stays at 3.
  const auto missing = Client->DoExecuteHTTPMultipart("http://example.test/upload", nullptr, nullptr);
  EXPECT_EQ(missing->Status, nsProtocolError);
  EXPECT_EQ(missing->ErrorMessage, "Multipart form data not provided");
  EXPECT_EQ(Client->Fake->Requests.size(), 3u);
}

TEST_F(SystemNetClientTest, APlainRequestIsAGetOfThatURL) {
  const auto response = Client->DoExecuteRequest("http://example.test/plain");
  ASSERT_EQ(Client->Fake->Requests.size(), 1u);
  EXPECT_EQ(Client->Fake->Requests[0].Method, "GET");
  EXPECT_EQ(Client->Fake->Requests[0].URL, "http://example.test/plain");
  EXPECT_TRUE(response->Success);
}

// Both calls just write a line. The lines are compared before the GET, which would add its own to
// the capture.
TEST_F(SystemNetClientTest, ConnectingAndDisconnectingOnlyLogForHTTPNeedsNoConnection) {
  TLogCapture capture;
  Client->DoConnect("127.0.0.1", 8080);
  Client->DoDisconnect();
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"TSystemNetHTTPClient.DoConnect: Target set to 127.0.0.1:8080",
                                                       "TSystemNetHTTPClient.DoDisconnect: No connection to close"}));
  EXPECT_TRUE(Client->GET("http://example.test/")->Success) << "the platform client is still there";
  EXPECT_EQ(Client->Fake->Requests.size(), 1u);
}

// The byte F1 is ñ in ISO-8859-1 and becomes C3 B1 in UTF-8; the quotes around the charset and its
// capitals do not matter. Without a charset the body is read as UTF-8, where a lone F1 is invalid
// and turns into EF BF BD, the replacement character. The media type is what stands before the
// semicolon, and is empty for an empty header.
TEST(SystemNetClientBody, TheBodyIsDecodedByTheDeclaredCharsetAndTheMediaTypeLosesItsParameters) {
  const struct {
    const char* Header;
    std::string Body;
    const char* Content;
    const char* MediaType;
  } cases[] = {
      {"text/plain; charset=utf-8", "a\xC3\xB1o", "a\xC3\xB1o", "text/plain"},
      {"text/html; charset=\"ISO-8859-1\"", "a\xF1o", "a\xC3\xB1o", "text/html"},
      {"application/json", "{\"n\":\"\xC3\xA9\"}", "{\"n\":\"\xC3\xA9\"}", "application/json"},
      {"", "a\xF1o", "a\xEF\xBF\xBDo", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeBody(c.Body, c.Header), c.Content) << c.Header;
    EXPECT_EQ(MediaTypeOf(c.Header), c.MediaType) << c.Header;
  }
}

}  // namespace
}  // namespace Kova
