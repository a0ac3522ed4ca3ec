// The HTTP configuration's defaults and its name=value header list, and a
// fresh response.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
    THTTPConfig config;
    config.AddDefaultHeader(c.Name, c.Value);
    EXPECT_EQ(config.DefaultHeaders().Entries(), c.Expected) << c.Name << "=" << c.Value;
  }
  THTTPConfig config;
  config.RemoveDefaultHeader("user-agent");
  config.RemoveDefaultHeader("Missing");
  EXPECT_EQ(config.DefaultHeaders().Entries(), (Entries{{"Accept", "application/json, text/plain, */*"}}));
}

TEST(HTTPResponse, AFreshResponseHasNoAnswerYet) {
  const THTTPResponse response;
  EXPECT_FALSE(response.Success);
  EXPECT_EQ(response.Status, nsUnknownError);
  EXPECT_EQ(response.StatusCode, 0);
  EXPECT_TRUE(response.Headers.Entries().empty());
}

TEST(MultipartFormData, EachPartStandsBetweenBoundariesAndTheLastBoundaryClosesTheBody) {
  TMultipartFormData form;
  form.AddField("deck", "es-nl");
  form.AddFile("log", "today.txt", "text/plain", "line 1\r\nline 2");
  const std::string type = form.ContentType();
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  const std::string boundary = type.substr(prefix.size());
  EXPECT_EQ(form.Encode(), "--" + boundary + "\r\nContent-Disposition: form-data; name=\"deck\"\r\n\r\nes-nl\r\n--" +
                               boundary +
                               "\r\nContent-Disposition: form-data; name=\"log\"; filename=\"today.txt\"\r\n"
                               "Content-Type: text/plain\r\n\r\nline 1\r\nline 2\r\n--" +
                               boundary + "--\r\n");
  EXPECT_NE(TMultipartFormData().ContentType(), type) << "each form has a boundary of its own";
}

}  // namespace
}  // namespace Kova
