// The system HTTP client on WinHTTP against a small HTTP server that the test
// runs on 127.0.0.1 in its own process: answers, 404, a time-out, a refused
// connection, bodies and headers as the server receives them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Net.HTTP.SystemNetClient.h"

namespace Kova {
namespace {

// The server fills one of these for each request it has read completely, and the tests compare its
// fields with what the client was told to send.
struct TSeenRequest {
  std::string RequestLine;
  std::string Head;
  std::string Body;
  // Matches a whole header line, case included. The CRLF in front keeps the request line from
  // matching, and the one behind rules out a longer value: "Accept: a" does not match "Accept: a,
  // b". The last header matches too, because Read leaves its CRLF in Head.
  bool HasHeader(const std::string& ALine) const { return Head.find("\r\n" + ALine + "\r\n") != std::string::npos; }
};

// One connection at a time: reads a request (head and Content-Length body),
// notes it, and writes what Reply answers for it.
class TLoopbackServer {
public:
  using TReply = std::function<std::string(const TSeenRequest&)>;

  explicit TLoopbackServer(TReply AReply) : FReply(std::move(AReply)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    FListener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address asks for port 0, so the system picks an unused one. getsockname then
    // reads back the real number, which URL needs.
    bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(FListener, 4);
    int length = sizeof(address);
    getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    // Started last, when the listener and the port are set and the members that Serve uses have
    // been constructed.
    FThread = std::thread([this] { Serve(); });
  }
  ~TLoopbackServer() {
    // The flag goes up first so that a /slow reply stops waiting. Closing the listener then makes
    // accept fail, which ends Serve, and join can return. WSACleanup comes last because the thread
    // uses its sockets until then.
    FStopping = true;
    closesocket(FListener);
    FThread.join();
    WSACleanup();
  }

  std::string URL(const std::string& APath) const { return "http://127.0.0.1:" + std::to_string(FPort) + APath; }
  bool Stopping() const { return FStopping; }
  std::vector<TSeenRequest> Seen() const {
    // The server thread may append while a test reads, so callers get a copy made under the lock.
    std::lock_guard<std::mutex> lock(FLock);
    return FSeen;
  }

  // A port nothing listens on: bound, then let go.
  static int FreePort() {
    // Winsock counts its start-ups, so this pair can run while a server object is alive without
    // shutting Winsock down for it.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);
    WSACleanup();
    return ntohs(address.sin_port);
  }

private:
  void Serve() {
    for (;;) {
      const SOCKET connection = accept(FListener, nullptr, nullptr);
      if (connection == INVALID_SOCKET) return;
      TSeenRequest seen;
      // A connection that ends before its request is complete is neither noted nor answered.
      if (Read(connection, seen)) {
        {
          // The lock covers only the append, so Seen does not wait while a reply is being delayed.
          // Noting the request before replying means that a client holding its answer finds the
          // request in Seen.
          std::lock_guard<std::mutex> lock(FLock);
          FSeen.push_back(seen);
        }
        const std::string reply = FReply(seen);
        send(connection, reply.data(), static_cast<int>(reply.size()), 0);
      }
      shutdown(connection, SD_BOTH);
      closesocket(connection);
    }
  }

  static bool Read(SOCKET AConnection, TSeenRequest& ASeen) {
    std::string data;
    char buffer[4096];
    size_t headEnd;
    // TCP may deliver the head in pieces, so each pass searches everything received so far. The
    // search also sets headEnd, which is valid once the loop ends.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const int got = recv(AConnection, buffer, sizeof(buffer), 0);
      if (got <= 0) return false;
      data.append(buffer, got);
    }
    // Keeps the CRLF of the last header but not the blank line. For "GET / HTTP/1.1", "Host: x"
    // and a blank line, headEnd is 23, Head is 25 bytes long and the body starts at 27.
    ASeen.Head = data.substr(0, headEnd + 2);
    ASeen.RequestLine = data.substr(0, data.find("\r\n"));
    size_t length = 0;
    std::string lowered = ASeen.Head;
    for (char& c : lowered) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const size_t found = lowered.find("\r\ncontent-length:");
    // Header names ignore case, so the search runs on a lowered copy, whose offsets also fit the
    // original. The searched text is 17 characters long with its CRLF and colon; stoul skips the
    // space after it and stops at the line's end.
    if (found != std::string::npos) length = std::stoul(ASeen.Head.substr(found + 17));
    ASeen.Body = data.substr(headEnd + 4);
    // Part of the body may have come with the head, so only the rest is awaited. Without a
    // Content-Length the length stays 0 and nothing more is read.
    while (ASeen.Body.size() < length) {
      const int got = recv(AConnection, buffer, sizeof(buffer), 0);
      if (got <= 0) return false;
      ASeen.Body.append(buffer, got);
    }
    return true;
  }

  TReply FReply;
  SOCKET FListener;
  int FPort = 0;
  // Set by the test's thread and read by the server's thread through Stopping.
  std::atomic<bool> FStopping{false};
  std::thread FThread;
  mutable std::mutex FLock;
  std::vector<TSeenRequest> FSeen;
};

// Content-Length counts bytes, not characters: "hello ñ" is 8 bytes in UTF-8. "Connection: close"
// announces that Serve closes the connection after one answer.
std::string Answer(const std::string& AStatus, const std::string& AContentType, const std::string& ABody) {
  return "HTTP/1.1 " + AStatus + "\r\nContent-Type: " + AContentType + "\r\nContent-Length: " +
         std::to_string(ABody.size()) + "\r\nConnection: close\r\n\r\n" + ABody;
}

// /missing answers 404, /slow answers after 2 s, everything else 200 with
// the request's body (or "hello ñ" without one).
class WinHTTPClientTest : public testing::Test {
protected:
  void SetUp() override { Client->Initialize(); }

  // Declared before Client, so the client is destroyed first and the server stops after it. The
  // reply function uses Server itself, which works because it runs only once a request has
  // arrived.
  TLoopbackServer Server{[this](const TSeenRequest& ARequest) {
    // The spaces around the path make it match as a whole within the request line, so
    // "/missing?x=1" would get the 200.
    if (ARequest.RequestLine.find(" /missing ") != std::string::npos)
      return Answer("404 Not Found", "text/plain", "no such thing");
    if (ARequest.RequestLine.find(" /slow ") != std::string::npos) {
      // Waits in up to 100 steps of 20 ms, so tearing down the fixture need not sit out the full
      // two seconds.
      for (int waited = 0; waited < 2000 && !Server.Stopping(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return Answer("200 OK", "text/plain", "late");
    }
    return Answer("200 OK", "text/plain; charset=utf-8", ARequest.Body.empty() ? "hello \xC3\xB1" : ARequest.Body);
  }};
  TOwnedPtr<TSystemNetHTTPClient> Client{New<TSystemNetHTTPClient>()};
};

TEST_F(WinHTTPClientTest, AGetAndAPostReachTheServerWithTheirHeadersAndTheHeadersStay) {
  const auto got = Client->GET(Server.URL("/items?deck=es"));
  EXPECT_TRUE(got->Success) << got->ErrorMessage;
  EXPECT_EQ(got->Status, nsSuccess);
  EXPECT_EQ(got->StatusCode, 200);
  EXPECT_EQ(got->StatusText, "OK");
  EXPECT_EQ(got->Content, "hello \xC3\xB1");
  // The server sends "text/plain; charset=utf-8"; the client reports the type without its
  // parameter.
  EXPECT_EQ(got->ContentType, "text/plain");

  const std::string json = "{\"word\":\"a\xC3\xB1o\"}";
  const auto posted = Client->DoExecuteHTTPRequest(hmPOST, Server.URL("/echo"), json, "application/json", nullptr);
  EXPECT_TRUE(posted->Success) << posted->ErrorMessage;
  EXPECT_EQ(posted->Content, json);
  Client->GET(Server.URL("/after"));

  const std::vector<TSeenRequest> seen = Server.Seen();
  // An assertion rather than an expectation, since the lines below index into the list.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].RequestLine, "GET /items?deck=es HTTP/1.1");
  EXPECT_TRUE(seen[0].HasHeader("User-Agent: Kova Net Client 1.0")) << seen[0].Head;
  EXPECT_TRUE(seen[0].HasHeader("Accept: application/json, text/plain, */*")) << seen[0].Head;
  EXPECT_EQ(seen[0].Body, "");
  EXPECT_EQ(seen[1].RequestLine, "POST /echo HTTP/1.1");
  EXPECT_TRUE(seen[1].HasHeader("Content-Type: application/json")) << seen[1].Head;
  EXPECT_EQ(seen[1].Body, json);
  // This GET named no content type. The header comes from the POST before it, on the same client.
  EXPECT_TRUE(seen[2].HasHeader("Content-Type: application/json")) << "custom headers stay set\n" << seen[2].Head;
}

TEST_F(WinHTTPClientTest, A404IsAnAnswerAndATimeOutOrARefusedConnectionIsARequestError) {
  const auto missing = Client->GET(Server.URL("/missing"));
  EXPECT_FALSE(missing->Success);
  // Status tells whether an exchange took place, while Success also depends on the HTTP code. A
  // 404 is therefore nsSuccess with Success false and no error message.
  EXPECT_EQ(missing->Status, nsSuccess);
  EXPECT_EQ(missing->StatusCode, 404);
  EXPECT_EQ(missing->ErrorMessage, "");
  EXPECT_EQ(missing->Content, "no such thing");

  Client->HTTPConfig().TimeoutMS = 300;
  const auto slow = Client->GET(Server.URL("/slow"));
  EXPECT_FALSE(slow->Success);
  EXPECT_EQ(slow->Status, nsConnectionError);
  EXPECT_TRUE(slow->ErrorMessage.starts_with("Request error: ")) << slow->ErrorMessage;
  // The limit lies between the 300 ms time-out and the 2000 ms after which the server would
  // answer.
  EXPECT_LT(slow->ElapsedMS, 1800) << "the time-out ended the wait, not the answer";

  const auto refused = Client->GET("http://127.0.0.1:" + std::to_string(TLoopbackServer::FreePort()) + "/");
  EXPECT_FALSE(refused->Success);
  EXPECT_EQ(refused->Status, nsConnectionError);
  EXPECT_TRUE(refused->ErrorMessage.starts_with("Request error: ")) << refused->ErrorMessage;
}

TEST_F(WinHTTPClientTest, FormDataIsPostedWithItsBoundary) {
  // Leaves a JSON content type set on the client, which the form's own type has to replace in the
  // next request.
  Client->DoExecuteHTTPRequest(hmPOST, Server.URL("/json"), "{}", "application/json", nullptr);
  TMultipartFormData form;
  form.AddField("deck", "es-nl");
  form.AddFile("log", "today.txt", "text/plain", "line 1");
  const auto response = Client->DoExecuteHTTPMultipart(Server.URL("/upload"), &form, nullptr);
  EXPECT_TRUE(response->Success) << response->ErrorMessage;
  const std::vector<TSeenRequest> seen = Server.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].RequestLine, "POST /upload HTTP/1.1");
  EXPECT_TRUE(seen[1].HasHeader("Content-Type: " + form.ContentType())) << seen[1].Head;
  // Encoding the form again must give the bytes that were sent, so its boundary has to stay the
  // same between calls.
  EXPECT_EQ(seen[1].Body, form.Encode());
}

TEST_F(WinHTTPClientTest, AMalformedURLIsAProtocolError) {
  // Without the colon there is no scheme to parse. The result is nsProtocolError, distinct from
  // the nsConnectionError of an unreachable server.
  const auto response = Client->GET("http//no-scheme");
  EXPECT_EQ(response->Status, nsProtocolError);
  EXPECT_TRUE(response->ErrorMessage.starts_with("HTTP error: ")) << response->ErrorMessage;
}

}  // namespace
}  // namespace Kova
