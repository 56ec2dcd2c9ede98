/*
 * Starts a Python HTTPS server on loopback as a child process and drives its control routes with
 * libcurl. The constructor runs a script for the certificates, starts the server with them and
 * learns the port from the first line the server prints. That port goes into the origin, on which
 * the control calls are built. A failed start or a failed transfer surfaces as an exception.
 */
#include "platform_server.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace signin_test {
namespace {

// libcurl may hand over one reply in several pieces, so each is appended. Returning any number
// other than the bytes received would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

PlatformServer::PlatformServer() {
  const std::string ca_dir = VESKO_TEST_CA_DIR;
  {
    // Waiting here matters: the server started below is given the certificate and key from this
    // directory.
    ChildProcess make_ca({"bash", std::string(VESKO_HARNESS_DIR) + "/make_test_ca.sh", ca_dir});
    if (make_ca.wait() != 0) throw std::runtime_error("make_test_ca.sh failed");
  }
  ca_file_ = ca_dir + "/ca.pem";
  ::setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
  // The test server is on loopback; no proxy of the machine may stand in between.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);

  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "python3", std::string(VESKO_HARNESS_DIR) + "/platform_server.py", "--port", "0", "--cert",
      ca_dir + "/server.pem", "--key", ca_dir + "/server.key"});
  const auto line = process_->read_line();
  // rfind with position 0 tests for a prefix. For "ready 40123", substr(6) gives "40123".
  if (!line || line->rfind("ready ", 0) != 0) throw std::runtime_error("the platform server did not start");
  port_ = std::stoi(line->substr(6));
}

PlatformServer::~PlatformServer() = default;

std::string PlatformServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

nlohmann::json PlatformServer::control(const std::string& method, const std::string& path, const std::string& body) {
  CURL* curl = curl_easy_init();
  std::string reply;
  const std::string url = origin() + path;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // Curl keeps its own copy of the body and switches the request to POST. With another method the
  // body is not sent and the request is a GET.
  if (method == "POST") curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // An HTTP error status is still CURLE_OK here; only transport failures throw. The reply must be
  // JSON, or parse throws.
  if (rc != CURLE_OK) throw std::runtime_error(std::string("control call failed: ") + curl_easy_strerror(rc));
  return nlohmann::json::parse(reply);
}

void PlatformServer::set_route(const nlohmann::json& route) { control("POST", "/__test/route", route.dump()); }
nlohmann::json PlatformServer::requests() { return control("GET", "/__test/requests", ""); }
void PlatformServer::reset() { control("POST", "/__test/reset", "{}"); }

std::string refused_origin() {
  // A port that was just free: bound, then closed, so nothing listens on it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the kernel picks a free one; getsockname below reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace signin_test
