// Blocking HTTPS client for the platform's sign-in API.
#pragma once

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace signin {

enum class NetError { Refused, Unavailable, BadReply };
const char* net_error_text(NetError e);  // "refused", "unavailable", "bad-reply"

struct HttpReply;  // a received reply whose body has not been read yet

// The sign-in client's settings; the defaults are the ones every sign-in operation uses.
struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{4000};
  // Until the reply headers are in, and counted afresh for reading the body.
  std::chrono::milliseconds reply_timeout{8000};
  std::string user_agent = "VeskoDesktop-Signin/0.1.0";
};

// Proxies come from the usual environment variables, redirects are followed (to https addresses only), and the
// CA bundle comes from SSL_CERT_FILE and SSL_CERT_DIR when they are set. Nothing is logged.
class HttpClient {
 public:
  // origin: the platform web origin every call's path is appended to.
  explicit HttpClient(std::string origin, HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;

  const std::string& origin() const;
  // POST origin+path with a compact JSON body. bearer, when given, goes in a sensitive Authorization header.
  // Gives the status once the reply headers are in, and the body read within its own time-out.
  base::Result<std::unique_ptr<HttpReply>, NetError> post_json(std::string_view path, const nlohmann::json& body,
                                                               std::optional<std::string_view> bearer = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct HttpReply {
  long status = 0;
  virtual ~HttpReply() = default;
  // Reads the whole body, at most the client's total time-out from now. Empty on a read failure or time-out.
  virtual std::optional<std::string> read_body() = 0;
};

// Client for PLATFORM_ORIGIN with the sign-in time-outs and User-Agent.
HttpClient signin_http_client();

base::Result<nlohmann::json, NetError> read_json_reply(HttpReply& reply);

struct ClientSession {
  std::string user_id;
  std::string token;
  std::string refresh_token;
};

base::Result<std::string, NetError> mint_ticket(HttpClient& client, std::string_view access_token);
base::Result<ClientSession, NetError> fetch_client_session(HttpClient& client, std::string_view ticket);

}  // namespace signin
