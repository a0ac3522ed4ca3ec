#pragma once
// The system HTTP client on a stand-in for the platform's client: it records
// every request it is asked to carry out and answers with what the test set,
// or raises it.
#include <functional>
#include <memory>
#include <vector>

#include "Kova.Net.HTTP.SystemNetClient.h"

namespace Kova::Testing {

class TFakePlatformClient : public THTTPPlatformClient {
public:
  std::vector<THTTPPlatformRequest> Requests;
  std::function<THTTPPlatformResponse(const THTTPPlatformRequest&)> Answer = [](const THTTPPlatformRequest&) {
    return THTTPPlatformResponse{200, "OK", "", ""};
  };

protected:
  THTTPPlatformResponse Execute(const THTTPPlatformRequest& ARequest) override {
    Requests.push_back(ARequest);
    return Answer(ARequest);
  }
};

class TFakeBackedHTTPClient : public TSystemNetHTTPClient {
public:
  TFakePlatformClient* Fake = nullptr;

  // Hooks no request runs, open to the tests.
  using TSystemNetHTTPClient::DoConnect;
  using TSystemNetHTTPClient::DoDisconnect;
  using TSystemNetHTTPClient::LogRequest;
  using TSystemNetHTTPClient::LogResponse;

protected:
  std::unique_ptr<THTTPPlatformClient> CreatePlatformClient() override {
    auto fake = std::make_unique<TFakePlatformClient>();
    Fake = fake.get();
    return fake;
  }
};

}  // namespace Kova::Testing
