#pragma once
// The top of the network clients: the protocol and outcome kinds, a client's
// configuration, the outcome of one request and the abstract client.
//  - A response's Status tells how far the request got: nsSuccess means an
//    answer arrived (whatever it said); the other values name the failure.
//  - A client is initialised before its first request (a back end makes its
//    platform client there); a response a client returns belongs to the caller.
//  - Clear puts a response back to no answer: not successful, no error text,
//    no time, nsUnknownError; a new response starts cleared.
//  - With DebugLogging on, Initialize writes its start and end to standard
//    output, and LogRequest and LogResponse a line each; a process without
//    one loses those lines, never a request.
#include <cstdint>
#include <memory>
#include <string>

#include "Kova.Core.ObjectUnit.h"

namespace Kova {

enum TNetProtocol : uint8_t { npHTTP, npHTTPS, npUDP, npTCP, npWebSocket };
enum TNetStatus : uint8_t { nsSuccess, nsTimeout, nsConnectionError, nsProtocolError, nsUnknownError };

class TKovaNetResponse {
public:
  TKovaNetResponse();
  virtual ~TKovaNetResponse() = default;

  virtual void Clear();

  bool Success;
  std::string ErrorMessage;
  int64_t ElapsedMS;
  TNetStatus Status;
};

class TKovaNetConfig {
public:
  virtual ~TKovaNetConfig() = default;

  int32_t TimeoutMS = 10000;
  bool DebugLogging = false;
  std::string UserAgent = "Kova Net Client 1.0";
};

class TKovaNetClient : public TCoreObject {
public:
  explicit TKovaNetClient(TNetProtocol AProtocol);

  void Initialize();
  // One request of the client's protocol.
  virtual std::unique_ptr<TKovaNetResponse> DoExecuteRequest(const std::string& ARequest) = 0;

  TKovaNetConfig& Config() const { return *FConfig; }
  TNetProtocol Protocol() const { return FProtocol; }

protected:
  virtual void DoInitialize() = 0;
  virtual void DoFinalize() = 0;
  virtual void DoConnect(const std::string& AHost, int32_t APort) = 0;
  virtual void DoDisconnect() = 0;
  // "Request: <request>" when DebugLogging is on.
  virtual void LogRequest(const std::string& ARequest);
  // "Response: Success=<True|False>, ElapsedMS=<n>, Error=<message>" when
  // DebugLogging is on.
  virtual void LogResponse(const TKovaNetResponse& AResponse);
  // For a subclass whose protocol needs a configuration of its own.
  void ReplaceConfig(std::unique_ptr<TKovaNetConfig> AConfig);

private:
  std::unique_ptr<TKovaNetConfig> FConfig;
  TNetProtocol FProtocol;
};

}  // namespace Kova
