// The REST client's URL resolution, the headers it leaves on its HTTP client,
// the copy of a response and the time-out it passes through.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FakePlatformClient.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Net.REST.Client.h"

namespace Kova {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using Testing::TFakeBackedHTTPClient;

TEST(RESTClient, EndpointsResolveAgainstTheBaseWithoutItsTrailingSlashes) {
  const struct {
    const char* Base;
    const char* Endpoint;
    const char* URL;
  } cases[] = {
      {"http://h/api//", "items", "http://h/api/items"},
      {"http://h/api//", "/items", "http://h/api/items"},
      {"http://h/api", "items", "http://h/api/items"},
      {"http://h/api/", "https://other/x", "https://other/x"},
      {"http://h/api/", "http://other/x", "http://other/x"},
      {"http://h/api/", "HTTP://other/x", "http://h/api/HTTP://other/x"},
      {"", "items", "items"},
      {"///", "items", "/items"},
  };
  // The typed null picks the constructor that takes an HTTP client, since another one takes a base
  // URL. Building a URL needs no HTTP client.
  TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>(static_cast<TKovaHTTPClient*>(nullptr))};
  for (const auto& c : cases) {
    // One client serves all cases, so BuildURL has to read the base at the call and not keep an
    // earlier result.
    client->RESTConfig().BaseURL = c.Base;
    EXPECT_EQ(client->BuildURL(c.Endpoint), c.URL) << c.Base << " + " << c.Endpoint;
  }
}

// The comparison covers order as well as values. A key header named Authorization, in either
// spelling tried, is sent as "Authorization" with "Bearer " before the key; X-API-Key carries the
// bare key. An empty name or an empty key adds no key header.
TEST(RESTClient, TheRESTHeadersBecomeTheHTTPClientsDefaults) {
  const struct {
    const char* KeyHeader;
    const char* Key;
    bool WithContentType;
    Entries Expected;
  } cases[] = {
      {"Authorization", "k1", true,
       {{"Accept", "application/json"}, {"User-Agent", "Kova Net Client 1.0"}, {"Content-Type", "application/json"},
        {"Authorization", "Bearer k1"}}},
      {"authorization", "k1", false,
       {{"Accept", "application/json"}, {"User-Agent", "Kova Net Client 1.0"}, {"Authorization", "Bearer k1"}}},
      {"X-API-Key", "k1", false,
       {{"Accept", "application/json"}, {"User-Agent", "Kova Net Client 1.0"}, {"X-API-Key", "k1"}}},
      {"", "k1", false, {{"Accept", "application/json"}, {"User-Agent", "Kova Net Client 1.0"}}},
      {"Authorization", "", false, {{"Accept", "application/json"}, {"User-Agent", "Kova Net Client 1.0"}}},
  };
  for (const auto& c : cases) {
    // Headers stay on an HTTP client between calls, so each case gets a fresh one. It is declared
    // before the REST client that points to it and so is destroyed after it.
    TOwnedPtr<TFakeBackedHTTPClient> http{New<TFakeBackedHTTPClient>()};
    TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>(http.get())};
    client->RESTConfig().APIKeyHeader = c.KeyHeader;
    client->RESTConfig().APIKey = c.Key;
    client->SetupRESTHeaders(c.WithContentType);
    EXPECT_EQ(http->HTTPConfig().DefaultHeaders().Entries(), c.Expected) << c.KeyHeader << " " << c.Key;
  }
}

// The first setup leaves four headers on the HTTP client. The second takes Content-Type away
// again, but an empty key just skips the key step, so the bearer value of the first setup still
// goes out.
TEST(RESTClient, ContentTypeComesAndGoesButAKeyOnceSetStaysWhenTheKeyIsCleared) {
  TOwnedPtr<TFakeBackedHTTPClient> http{New<TFakeBackedHTTPClient>()};
  http->Initialize();
  TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>(http.get())};
  client->RESTConfig().APIKey = "secret";
  client->SetupRESTHeaders(true);
  client->RESTConfig().APIKey = "";
  client->SetupRESTHeaders(false);
  http->GET("http://h/items");
  ASSERT_EQ(http->Fake->Requests.size(), 1u);
  EXPECT_EQ(http->Fake->Requests[0].Headers,
            (Entries{{"Accept", "application/json"}, {"User-Agent", "Kova Net Client 1.0"},
                     {"Authorization", "Bearer secret"}}));
}

// With no HTTP client there is nowhere to keep a time-out: the 500 is dropped and reading gives a
// fixed 10000. With one, the value is written into its configuration and read back.
TEST(RESTClient, WithoutAnHTTPClientHeadersAreReportedAndTheTimeOutIsTenSeconds) {
  TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>(static_cast<TKovaHTTPClient*>(nullptr))};
  TLogCapture capture;
  client->SetupRESTHeaders(true);
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"SetupRESTHeaders: HTTPClient not assigned!"});
  client->DefaultTimeoutMS(500);
  EXPECT_EQ(client->DefaultTimeoutMS(), 10000);

  TOwnedPtr<TFakeBackedHTTPClient> http{New<TFakeBackedHTTPClient>()};
  TOwnedPtr<TKovaRESTClient> withClient{New<TKovaRESTClient>(http.get())};
  withClient->DefaultTimeoutMS(500);
  EXPECT_EQ(http->Config().TimeoutMS, 500);
  EXPECT_EQ(withClient->DefaultTimeoutMS(), 500);
}

// Fields are copied one by one and not derived from each other, so a connection error can stand
// beside status code 503 here. Success is not set on the source, so the copy shows the default,
// false.
TEST(RESTClient, AConvertedResponseCopiesEveryFieldAndLeavesTheOriginal) {
  THTTPResponse failed;
  failed.Status = nsConnectionError;
  failed.ErrorMessage = "Request error: connection refused";
  failed.ElapsedMS = 12;
  failed.StatusCode = 503;
  failed.StatusText = "Service Unavailable";
  failed.Content = "busy";
  failed.ContentType = "text/plain";
  failed.Headers.Set("Retry-After", "5");
  TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>(static_cast<TKovaHTTPClient*>(nullptr))};
  const auto converted = client->ConvertHTTPResponse(failed);
  EXPECT_FALSE(converted->Success);
  EXPECT_EQ(converted->Status, nsConnectionError);
  EXPECT_EQ(converted->ErrorMessage, "Request error: connection refused");
  EXPECT_EQ(converted->ElapsedMS, 12);
  EXPECT_EQ(converted->StatusCode, 503);
  EXPECT_EQ(converted->StatusText, "Service Unavailable");
  EXPECT_EQ(converted->Content, "busy");
  EXPECT_EQ(converted->ContentType, "text/plain");
  EXPECT_EQ(converted->Headers.Entries(), (Entries{{"Retry-After", "5"}}));
  // The source keeps its header, so the list is copied and not moved out.
  EXPECT_EQ(failed.Headers.Entries(), (Entries{{"Retry-After", "5"}}));
}

// Conversion does not parse: even a successful answer with valid JSON and a JSON content type
// yields null for both the object and the array.
TEST(RESTResponse, ANewOrConvertedResponseHoldsNoParsedJSON) {
  const TRESTResponse fresh;
  EXPECT_EQ(fresh.JSONObject(), nullptr);
  EXPECT_EQ(fresh.JSONArray(), nullptr);
  THTTPResponse answer;
  answer.Success = true;
  answer.Status = nsSuccess;
  answer.ContentType = "application/json";
  answer.Content = "{\"items\":[1,2]}";
  TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>(static_cast<TKovaHTTPClient*>(nullptr))};
  const auto converted = client->ConvertHTTPResponse(answer);
  EXPECT_EQ(converted->JSONObject(), nullptr);
  EXPECT_EQ(converted->JSONArray(), nullptr);
}

TEST(RESTClient, TheSSLFlagChangesNothingAClientMadeWithABaseURLHas) {
  TOwnedPtr<TKovaRESTClient> plain{New<TKovaRESTClient>("http://127.0.0.1:1/api/")};
  const THTTPConfig& expected = plain->HTTPClient()->HTTPConfig();
  for (const bool ssl : {true, false}) {
    TOwnedPtr<TKovaRESTClient> client{New<TKovaRESTClient>("http://127.0.0.1:1/api/", ssl)};
    ASSERT_NE(client->HTTPClient(), nullptr) << ssl;
    // The two HTTP clients must be distinct, as otherwise the comparisons below would hold a
    // configuration against itself.
    ASSERT_NE(client->HTTPClient(), plain->HTTPClient()) << ssl;
    const THTTPConfig& config = client->HTTPClient()->HTTPConfig();
    // The base is stored with its trailing slash; the slash is cut when a URL is built.
    EXPECT_EQ(client->RESTConfig().BaseURL, "http://127.0.0.1:1/api/") << ssl;
    EXPECT_EQ(client->BuildURL("items"), plain->BuildURL("items")) << ssl;
    EXPECT_EQ(config.SSLEnabled, expected.SSLEnabled) << ssl;
    EXPECT_EQ(config.TimeoutMS, expected.TimeoutMS) << ssl;
    EXPECT_EQ(config.DefaultHeaders().Entries(), expected.DefaultHeaders().Entries()) << ssl;
  }
}

TEST(RESTClient, AClientOfItsOwnFreesItsHTTPClientOneHandedInIsLeftAlone) {
  TOwnedPtr<TFakeBackedHTTPClient> http{New<TFakeBackedHTTPClient>()};
  // The REST client is freed at once. The calls after it use the same HTTP client and would touch
  // freed memory if it had gone too.
  New<TKovaRESTClient>(http.get())->Free();
  http->Initialize();
  EXPECT_TRUE(http->GET("http://h/")->Success) << "the handed-in client still works";
  TOwnedPtr<TKovaRESTClient> own{New<TKovaRESTClient>("http://h/api/")};
  ASSERT_NE(own->HTTPClient(), nullptr);
  EXPECT_EQ(own->BuildURL("items"), "http://h/api/items");
}

}  // namespace
}  // namespace Kova
