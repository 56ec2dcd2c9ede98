// The blocking HTTPS client over libcurl's multi interface, driven on the calling thread: the time-out until
// the reply headers and the one for reading the body are separate deadlines of our own.
#include "net/client.h"

#include <build_settings.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>

namespace signin {
namespace {

using Clock = std::chrono::steady_clock;

// The sign-in API answers with small JSON objects (tokens of a few KiB at most).
constexpr std::size_t kMaxReplyBodyBytes = std::size_t{1} << 20;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A header value may hold neither a control character (other than tab) nor DEL.
bool is_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

class Transfer final : public HttpReply {
 public:
  explicit Transfer(std::chrono::milliseconds body_timeout) : body_timeout_(body_timeout) {}
  ~Transfer() override {
    if (multi_ && easy_) curl_multi_remove_handle(multi_.get(), easy_.get());
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sets the transfer up; false when the request cannot be built.
  bool prepare(const std::string& url, std::string body, std::optional<std::string_view> bearer,
               const HttpClientOptions& options) {
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    easy_.reset(curl_easy_init());
    multi_.reset(curl_multi_init());
    if (!easy_ || !multi_) return false;

    bool ok = append_header("Content-Type: application/json") && append_header("Expect:");
    if (bearer) {
      if (!is_header_value(*bearer)) return false;
      ok = ok && append_header("Authorization: Bearer " + std::string(*bearer));
    }
    if (!ok) return false;

    CURL* e = easy_.get();
    request_body_ = std::move(body);
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_POST, 1L));
    set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_body_.data()));
    set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body_.size())));
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get()));
    set(curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str()));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count())));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L));
    // A redirect never takes the request body to a plain-text address.
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    if (const char* file = non_empty_env("SSL_CERT_FILE")) set(curl_easy_setopt(e, CURLOPT_CAINFO, file));
    if (const char* dir = non_empty_env("SSL_CERT_DIR")) set(curl_easy_setopt(e, CURLOPT_CAPATH, dir));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, this));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, this));
    if (!ok) return false;
    return curl_multi_add_handle(multi_.get(), e) == CURLM_OK;
  }

  // Runs the transfer until the final reply's headers are in. False on a failure or at the deadline.
  bool wait_for_headers(Clock::time_point deadline) {
    pump_until([this] { return headers_complete_; }, deadline);
    if (!headers_complete_ && finished_ && result_ == CURLE_OK) {
      // Finished without a header block we recognised: take what libcurl saw.
      long code = 0;
      curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
      if (code != 0) {
        status = code;
        headers_complete_ = true;
      }
    }
    // A failure after the headers is the body's: the status still counts.
    return headers_complete_;
  }

  std::optional<std::string> read_body() override {
    if (!pump_until([] { return false; }, Clock::now() + body_timeout_)) return std::nullopt;
    if (result_ != CURLE_OK) return std::nullopt;
    return std::move(body_);
  }

 private:
  bool append_header(const std::string& line) {
    curl_slist* list = curl_slist_append(headers_.get(), line.c_str());
    if (list == nullptr) return false;
    headers_.release();
    headers_.reset(list);
    return true;
  }

  // Drives the transfer until done() holds or it ends; false when the deadline came first.
  bool pump_until(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
      if (!finished_) {
        int running = 0;
        if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) finish(CURLE_FAILED_INIT);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
          if (message->msg == CURLMSG_DONE) finish(message->data.result);
        }
      }
      if (done() || finished_) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 250) + 1),
                        nullptr);
    }
  }

  void finish(CURLcode result) {
    finished_ = true;
    result_ = result;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (starts_with_ignoring_case(line, "http/")) {
      self->location_seen_ = false;
    } else if (starts_with_ignoring_case(line, "location:")) {
      self->location_seen_ = true;
    } else if (line == "\r\n" || line == "\n") {
      self->end_of_header_block();
    }
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    // A reply larger than any the sign-in API gives is not kept: libcurl ends it with a write error.
    if (size * count > kMaxReplyBodyBytes - self->body_.size()) return 0;
    try {
      self->body_.append(data, size * count);
    } catch (...) {
      return 0;  // out of memory: libcurl ends the transfer with a write error
    }
    return size * count;
  }

  // An interim reply (1xx) or a redirect that libcurl follows is not the final reply.
  void end_of_header_block() {
    long code = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return;
    if (code >= 300 && code < 400 && code != 304 && location_seen_) return;
    status = code;
    headers_complete_ = true;
  }

  std::chrono::milliseconds body_timeout_;
  // Declared so that the easy handle goes first, before the multi handle and the data it points to.
  std::string request_body_;
  std::unique_ptr<curl_slist, ListDeleter> headers_;
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::string body_;
  bool location_seen_ = false;
  bool headers_complete_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace

struct HttpClient::Impl {
  std::string origin;
  HttpClientOptions options;
};

HttpClient::HttpClient(std::string origin, HttpClientOptions options)
    : impl_(std::make_unique<Impl>(Impl{std::move(origin), std::move(options)})) {}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const std::string& HttpClient::origin() const { return impl_->origin; }

base::Result<std::unique_ptr<HttpReply>, NetError> HttpClient::post_json(std::string_view path,
                                                                          const nlohmann::json& body,
                                                                          std::optional<std::string_view> bearer) {
  const auto start = Clock::now();
  auto transfer = std::make_unique<Transfer>(impl_->options.reply_timeout);
  std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!transfer->prepare(impl_->origin + std::string(path), std::move(text), bearer, impl_->options))
    return base::fail(NetError::Unavailable);
  if (!transfer->wait_for_headers(start + impl_->options.reply_timeout)) return base::fail(NetError::Unavailable);
  return std::unique_ptr<HttpReply>(std::move(transfer));
}

HttpClient signin_http_client() { return HttpClient(settings::kPlatformOrigin); }

}  // namespace signin
