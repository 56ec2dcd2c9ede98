// The sign-in client against the real test platform over HTTPS on loopback.
#include "net/client.h"
#include "platform_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <variant>

namespace {

using json = nlohmann::json;
using signin::NetError;
using Clock = std::chrono::steady_clock;

// A reply or an error, as a value that compares.
template <class T>
std::variant<T, NetError> as_variant(const base::Result<T, NetError>& result) {
  if (result) return result.value();
  return result.error();
}

// The steady clock is monotonic, so a change of the system time cannot push a measured wait out of
// its bounds.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Tests script a reply with set_route, call the client, then look at what the server logged. The
// server is shared through server_, so tests that count requests, or expect none, depend on a log
// that starts out empty.
class HttpClientTest : public signin_test::PlatformServerTest {
 protected:
  static signin::HttpClient client() { return signin::HttpClient(server_->origin()); }

  // Does the whole exchange with a fresh client and no bearer token. TRY returns early with the
  // error of post_json, so a failure before the headers and one while judging the reply come out
  // through the same Result.
  static base::Result<json, NetError> post(const std::string& path, const json& body = json::object()) {
    auto c = client();
    auto sent = TRY(c.post_json(path, body));
    return signin::read_json_reply(*sent);
  }

  // Fetches the one logged request for a path. A count other than one fails the test without
  // stopping it, since ASSERT cannot be used in a function that returns a value; with no match the
  // result is an empty object.
  static json only_request(const std::string& path) {
    json found = json::array();
    for (const auto& r : server_->requests())
      if (r["path"] == path) found.push_back(r);
    EXPECT_EQ(found.size(), 1u) << found.dump();
    return found.empty() ? json::object() : found[0];
  }

};

struct ReplyCase {
  int status;
  std::string body_text;
  base::Result<void, NetError> expected;  // success: the body's JSON value
};

// The status is judged before the body: 401 and 403 are Refused even with a ticket or garbage
// inside, and other statuses outside 2xx are Unavailable even with valid JSON. Only a 2xx reply
// has its body parsed, and it must then hold exactly one JSON value with nothing but JSON white
// space around it.
TEST_F(HttpClientTest, reply_classes_by_status_and_body) {
  const std::vector<ReplyCase> cases = {
      {200, R"({"a":1})", {}},
      {201, "[1,2]", {}},
      {299, " 42 ", {}},
      {200, "", base::fail(NetError::BadReply)},
      {204, "", base::fail(NetError::BadReply)},
      {200, "not json", base::fail(NetError::BadReply)},
      {200, R"({"a":1} {"b":2})", base::fail(NetError::BadReply)},
      {200, std::string(R"({"a":1})") + '\0', base::fail(NetError::BadReply)},
      {200, "\t{\"a\":1}\r\n", {}},
      {200, "\xEF\xBB\xBF{\"a\":1}", base::fail(NetError::BadReply)},  // a byte-order mark is no JSON text
      {200, "\xEF\xBB\xBF", base::fail(NetError::BadReply)},
      {200, " \n ", base::fail(NetError::BadReply)},
      {200, "{\"a\":1}x", base::fail(NetError::BadReply)},
      {200, "1 2", base::fail(NetError::BadReply)},
      {200, "{\"a\":1} // note", base::fail(NetError::BadReply)},
      {200, "\xC2\xA0{\"a\":1}", base::fail(NetError::BadReply)},  // no-break space is not JSON white space
      {401, R"({"ticket":"aaaaaaaaaaaaaaaaaaaa"})", base::fail(NetError::Refused)},
      {403, "garbage", base::fail(NetError::Refused)},
      {400, R"({})", base::fail(NetError::Unavailable)},
      {404, R"({})", base::fail(NetError::Unavailable)},
      {429, R"({})", base::fail(NetError::Unavailable)},
      {500, R"({"token":"x"})", base::fail(NetError::Unavailable)},
      {503, "", base::fail(NetError::Unavailable)},
      {300, R"({})", base::fail(NetError::Unavailable)},  // a redirect status without a place to go
      {304, "", base::fail(NetError::Unavailable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body_text);
    // The same path is routed again in each pass, so the newest route has to replace the one
    // before.
    server_->set_route({{"path", "/t/reply"}, {"status", c.status}, {"body_text", c.body_text}});
    const auto reply = post("/t/reply");
    if (!c.expected) {
      ASSERT_FALSE(reply.ok());
      EXPECT_EQ(reply.error(), c.expected.error());
    } else {
      ASSERT_TRUE(reply.ok());
      // The expected value comes from parsing the same text, so " 42 " has to arrive as the number
      // 42.
      EXPECT_EQ(reply.value(), json::parse(c.body_text));
    }
  }
}

// A reply body beyond 1 MiB is not the sign-in API's: it is a bad reply, never a value held in memory
// (an endless body would otherwise grow for the whole 8 s of the body time-out).
TEST_F(HttpClientTest, reply_body_beyond_one_mebibyte_is_a_bad_reply) {
  // Adds 13 bytes of JSON around the ticket, so the body is slightly longer than the number passed
  // in.
  const auto ticket_reply = [](size_t ticket_bytes) {
    return R"({"ticket":")" + std::string(ticket_bytes, 't') + R"("})";
  };
  // 3 << 20 is 3145728 bytes, three times the limit. The JSON is valid and the ticket is long
  // enough, so size alone can make this a bad reply.
  server_->set_route({{"path", "/api/sso/ticket"}, {"status", 200}, {"body_text", ticket_reply(3 << 20)}});
  auto c = client();
  EXPECT_EQ(as_variant(signin::mint_ticket(c, "acc")), (std::variant<std::string, NetError>(NetError::BadReply)));

  // 512 << 10 is 524288 bytes, half the limit, and the ticket must come through whole. Together
  // the two cases bracket the limit without pinning its exact byte.
  server_->set_route({{"path", "/api/sso/ticket"}, {"status", 200}, {"body_text", ticket_reply(512 << 10)}});
  auto c2 = client();
  EXPECT_EQ(as_variant(signin::mint_ticket(c2, "acc")),
            (std::variant<std::string, NetError>(std::string(512 << 10, 't'))));

  // Statuses still count when an error page is that large.
  server_->set_route({{"path", "/t/reply"}, {"status", 401}, {"body_text", std::string(3 << 20, 'x')}});
  // Refused rather than BadReply shows that the status decides before the size of the body does.
  EXPECT_EQ(as_variant(post("/t/reply")), (std::variant<json, NetError>(NetError::Refused)));
}

TEST_F(HttpClientTest, sends_compact_json_with_the_sign_in_headers) {
  auto c = client();
  // The long value is there for the last check: a large POST body can make libcurl add an Expect
  // header by itself and wait for the server's go-ahead.
  auto sent = c.post_json("/t/echo", json{{"k", "v"}, {"n", std::string(5000, 'x')}}, "secret-token");
  ASSERT_TRUE(sent.ok());
  // No route is set for this path, hence the 404. post_json still succeeds, because it hands over
  // the reply whatever its status; turning statuses into errors is left to read_json_reply.
  EXPECT_EQ(sent.value()->status, 404);

  const json r = only_request("/t/echo");
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["body"], R"({"k":"v","n":")" + std::string(5000, 'x') + R"("})");
  EXPECT_EQ(r["headers"]["content-type"], "application/json");
  EXPECT_EQ(r["headers"]["user-agent"], "VeskoDesktop-Signin/0.1.0");
  EXPECT_EQ(r["headers"]["authorization"], "Bearer secret-token");
  EXPECT_FALSE(r["headers"].contains("expect")) << "no 100-continue round trip";
}

TEST_F(HttpClientTest, bearer_that_cannot_be_a_header_is_never_sent) {
  // Line feed, carriage return, NUL and DEL are the control characters tried. The explicit length
  // 3 keeps the NUL and the b in the string; built from the bare literal it would end after the a.
  for (const std::string& token : std::vector<std::string>{"abc\ndef", "abc\r\nX-Evil: 1", std::string("a\0b", 3), "del\x7f"}) {
    auto c = client();
    auto sent = c.post_json("/api/sso/ticket", json{{"panel", "rilo-desktop"}}, token);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), NetError::Unavailable);
    EXPECT_EQ(as_variant(signin::mint_ticket(c, token)), (std::variant<std::string, NetError>(NetError::Unavailable)));
  }
  // The error alone could also come from a failed exchange; the empty log shows that the token was
  // turned down before a request went out.
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(HttpClientTest, follows_redirects_on_https_only) {
  server_->set_route({{"path", "/t/target"}, {"status", 200}, {"body", {{"moved", true}}}});
  // The Location is relative here, so the redirect stays on the same HTTPS origin.
  for (const int status : {301, 302, 303, 307, 308}) {
    server_->set_route({{"path", "/t/moved"}, {"status", status}, {"headers", {{"Location", "/t/target"}}}});
    const auto reply = post("/t/moved");
    ASSERT_TRUE(reply.ok()) << status;
    EXPECT_EQ(reply.value(), (json{{"moved", true}}));
  }
  // An absolute address with the http scheme, to the same port and path, so that the redirect
  // leaves HTTPS.
  const std::string plain = "http://127.0.0.1:" + std::to_string(server_->port()) + "/t/target";
  server_->set_route({{"path", "/t/moved"}, {"status", 307}, {"headers", {{"Location", plain}}}});
  EXPECT_EQ(as_variant(post("/t/moved")), (std::variant<json, NetError>(NetError::Unavailable)));
}

TEST_F(HttpClientTest, bearer_token_never_follows_a_redirect_to_another_host) {
  // The same server under another name: for libcurl another host, so the Authorization header stays behind.
  const std::string elsewhere = "https://localhost:" + std::to_string(server_->port()) + "/t/target";
  for (const int status : {302, 307, 308}) {
    // Clears the log of the previous status, or only_request would find two entries per path from
    // the second pass on. The routes are set again afterwards.
    server_->reset();
    server_->set_route({{"path", "/t/target"}, {"status", 200}, {"body", {{"moved", true}}}});
    server_->set_route({{"path", "/t/moved"}, {"status", status}, {"headers", {{"Location", elsewhere}}}});
    auto c = client();
    auto sent = c.post_json("/t/moved", json::object(), "secret-token");
    ASSERT_TRUE(sent.ok()) << status;
    // Status 200 proves that the redirect was followed; without it, a missing header at the target
    // would mean nothing.
    EXPECT_EQ(sent.value()->status, 200) << status;
    EXPECT_EQ(only_request("/t/moved")["headers"]["authorization"], "Bearer secret-token") << status;
    const json target = only_request("/t/target");
    // The logged host confirms that the second request really went out under the other name.
    EXPECT_EQ(target["host"], "localhost:" + std::to_string(server_->port())) << status;
    EXPECT_FALSE(target["headers"].contains("authorization")) << status;
  }
}

TEST_F(HttpClientTest, trusts_the_ca_of_ssl_cert_file_and_ssl_cert_dir) {
  const std::string test_ca = server_->ca_file();
  ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
  // The system bundle does not contain the test CA, so the certificate check fails and no reply is
  // read. Since post builds a new client each time, the changed environment applies to this call.
  EXPECT_EQ(as_variant(post("/api/auth/logout")), (std::variant<json, NetError>(NetError::Unavailable)));

  // Only a hashed directory holds the test CA.
  const auto dir = std::filesystem::path(test_ca).parent_path() / ("hashed-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(test_ca, dir / "ca.pem", std::filesystem::copy_options::overwrite_existing);
  // OpenSSL finds a certificate in a directory by a file name made from the hash of its subject.
  // The rehash creates those links; ca.pem by itself would not be found.
  ASSERT_EQ(std::system(("openssl rehash " + dir.string() + " 2>/dev/null").c_str()), 0);
  ::unsetenv("SSL_CERT_FILE");
  // The value is copied into a string before setenv runs, because setenv may invalidate the
  // pointer that getenv returned.
  const char* old_dir = std::getenv("SSL_CERT_DIR");
  const std::string saved_dir = old_dir ? old_dir : "";
  ::setenv("SSL_CERT_DIR", dir.c_str(), 1);
  // EXPECT instead of ASSERT, so that a failure still reaches the lines below that restore the
  // environment and remove the directory.
  EXPECT_TRUE((post("/api/auth/logout")).ok());

  ::setenv("SSL_CERT_DIR", saved_dir.c_str(), 1);
  ::setenv("SSL_CERT_FILE", test_ca.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST_F(HttpClientTest, refused_connection_is_unavailable) {
  signin::HttpClient c(signin_test::refused_origin());
  const auto start = Clock::now();
  EXPECT_EQ(as_variant(signin::mint_ticket(c, "token")), (std::variant<std::string, NetError>(NetError::Unavailable)));
  // Lower than the 3.5 s that the connect time-out test demands at least, so a refusal has to be
  // reported at once and not after that time-out.
  EXPECT_LT(seconds_since(start), 3.0);
}

TEST_F(HttpClientTest, connection_not_accepted_gives_up_after_the_connect_time_out) {
  // Listens but never accepts and never answers the TLS handshake.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the initialiser, so the kernel picks a free one, which getsockname
  // reads back for the client's origin.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes TCP connections for a listening socket without accept, so the client gets
  // as far as its TLS hello and then waits.
  ASSERT_EQ(::listen(fd, 0), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  signin::HttpClient c("https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));

  const auto start = Clock::now();
  auto sent = c.post_json("/api/sso/ticket", json::object());
  const double took = seconds_since(start);
  ::close(fd);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), NetError::Unavailable);
  // The window ends below the 7.5 s minimum of the reply tests, which tells the connect time-out
  // apart from the 8 s ones.
  EXPECT_GT(took, 3.5);
  EXPECT_LT(took, 6.5);
}

TEST_F(HttpClientTest, reply_headers_later_than_8_s_are_unavailable) {
  // A client without the time-out would get its reply after 12 s, beyond the upper bound of 10.5
  // s, so the test cannot pass by waiting it out.
  server_->set_route({{"path", "/t/slow"}, {"status", 200}, {"body", {{"a", 1}}}, {"delay_headers", 12}});
  const auto start = Clock::now();
  const auto reply = post("/t/slow");
  const double took = seconds_since(start);
  EXPECT_EQ(as_variant(reply), (std::variant<json, NetError>(NetError::Unavailable)));
  EXPECT_GT(took, 7.5);
  EXPECT_LT(took, 10.5);
}

TEST_F(HttpClientTest, body_later_than_8_s_after_the_headers_is_a_bad_reply) {
  server_->set_route({{"path", "/t/slow"}, {"status", 200}, {"body", {{"a", 1}}}, {"delay_body", 12}});
  auto c = client();
  auto sent = c.post_json("/t/slow", json::object());
  ASSERT_TRUE(sent.ok());
  // The clock starts only once the headers are in, so the measured time is that of the body alone.
  // The same silence counts as Unavailable before the headers and as BadReply after them.
  const auto start = Clock::now();
  const auto reply = signin::read_json_reply(*sent.value());
  const double took = seconds_since(start);
  EXPECT_EQ(as_variant(reply), (std::variant<json, NetError>(NetError::BadReply)));
  EXPECT_GT(took, 7.5);
  EXPECT_LT(took, 10.5);
}

TEST_F(HttpClientTest, body_gets_its_own_8_s_after_slow_headers) {
  // 5 s to the headers and 5 s more for the body: each within its own time-out, not within one of 8 s.
  server_->set_route(
      {{"path", "/t/slow"}, {"status", 200}, {"body", {{"a", 1}}}, {"delay_headers", 5}, {"delay_body", 5}});
  const auto start = Clock::now();
  const auto reply = post("/t/slow");
  EXPECT_EQ(as_variant(reply), (std::variant<json, NetError>(json{{"a", 1}})));
  // The two delays add up to 10 s; more than 9.5 s shows that both really took place and that no 8
  // s limit spans them.
  EXPECT_GT(seconds_since(start), 9.5);
}

TEST_F(HttpClientTest, mint_ticket_sends_the_panel_and_the_bearer_token) {
  auto c = client();
  // The trailing space is deliberate: the token has to reach the header unchanged, not trimmed.
  const auto ticket = signin::mint_ticket(c, "acc-token ");
  ASSERT_TRUE(ticket.ok());
  EXPECT_GE(ticket.value().size(), 16u);
  const json r = only_request("/api/sso/ticket");
  EXPECT_EQ(r["body"], R"({"panel":"rilo-desktop"})");
  EXPECT_EQ(r["headers"]["authorization"], "Bearer acc-token ");
  EXPECT_EQ(r["headers"]["content-type"], "application/json");
}

TEST_F(HttpClientTest, mint_ticket_reply_rules) {
  struct Case {
    int status;
    json body;
    std::variant<std::string, NetError> expected;
  };
  // A ticket must be a string of at least 16 bytes in a JSON object: "0123456789abcdef" has 16 and
  // passes, one character less is a bad reply. Further keys and unusual characters do no harm, and
  // a valid ticket under 401 or 500 does not count.
  const std::vector<Case> cases = {
      {200, {{"ticket", "0123456789abcdef"}}, std::string("0123456789abcdef")},
      {200, {{"ticket", "0123456789abcde"}}, NetError::BadReply},
      {200, {{"ticket", 1234567890123456789}}, NetError::BadReply},
      {200, {{"other", "0123456789abcdef"}}, NetError::BadReply},
      {200, json::array({"0123456789abcdef"}), NetError::BadReply},
      {200, {{"ticket", "with spaces and \u00e9 are fine"}, {"extra", 1}}, std::string("with spaces and \u00e9 are fine")},
      {401, {{"ticket", "0123456789abcdef"}}, NetError::Refused},
      {403, json::object(), NetError::Refused},
      {500, {{"ticket", "0123456789abcdef"}}, NetError::Unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    server_->set_route({{"path", "/api/sso/ticket"}, {"status", c.status}, {"body", c.body}});
    auto cl = client();
    EXPECT_EQ(as_variant(signin::mint_ticket(cl, "acc")), c.expected);
  }
}

TEST_F(HttpClientTest, client_session_reply_rules) {
  // Serves the given body with status 200 and fetches it with a fixed ticket, so only the shape of
  // the body decides the outcome.
  auto session = [](json body) -> base::Result<signin::ClientSession, NetError> {
    server_->set_route({{"path", "/api/sso/client-session"}, {"status", 200}, {"body", std::move(body)}});
    auto c = client();
    return signin::fetch_client_session(c, "tk-0123456789abcdef");
  };
  const auto ok = session({{"user", {{"id", "user-1"}, {"name", "x"}}}, {"token", "acc"}, {"refreshToken", "rt"}, {"x", 1}});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value().user_id, "user-1");
  EXPECT_EQ(ok.value().token, "acc");
  EXPECT_EQ(ok.value().refresh_token, "rt");

  // Both tokens must be present as strings but may be empty; an empty user id, by contrast, is
  // among the bad bodies below.
  const auto empty_tokens = session({{"user", {{"id", "u"}}}, {"token", ""}, {"refreshToken", ""}});
  ASSERT_TRUE(empty_tokens.ok());
  EXPECT_EQ(empty_tokens.value().token, "");

  // Each body breaks one rule, such as a wrong type, a missing key or a null, so a failure points
  // to a single check.
  const std::vector<json> bad = {
      {{"user", {{"id", 7}}}, {"token", "a"}, {"refreshToken", "r"}},
      {{"user", {{"id", ""}}}, {"token", "a"}, {"refreshToken", "r"}},
      {{"user", "user-1"}, {"token", "a"}, {"refreshToken", "r"}},
      {{"user", {{"name", "x"}}}, {"token", "a"}, {"refreshToken", "r"}},
      {{"user", {{"id", "u"}}}, {"refreshToken", "r"}},
      {{"user", {{"id", "u"}}}, {"token", "a"}},
      {{"user", {{"id", "u"}}}, {"token", nullptr}, {"refreshToken", "r"}},
      {{"user", {{"id", "u"}}}, {"token", "a"}, {"refreshToken", 5}},
      json::array(),
  };
  for (const auto& body : bad) {
    const auto reply = session(body);
    ASSERT_FALSE(reply.ok()) << body.dump();
    EXPECT_EQ(reply.error(), NetError::BadReply) << body.dump();
  }
  // The last logged request belongs to the final bad body, but the ticket is the same in all of
  // them. It travels in the body, and no bearer token goes with it.
  const json r = server_->requests().back();
  EXPECT_EQ(r["body"], R"({"ticket":"tk-0123456789abcdef"})");
  EXPECT_FALSE(r["headers"].contains("authorization"));
}

TEST_F(HttpClientTest, client_session_passes_status_errors_on) {
  for (const auto& [status, error] : std::vector<std::pair<int, NetError>>{
           {401, NetError::Refused}, {403, NetError::Refused}, {404, NetError::Unavailable}, {502, NetError::Unavailable}}) {
    server_->set_route({{"path", "/api/sso/client-session"}, {"status", status}});
    auto c = client();
    // The two-character ticket still gets sent: the minimum length applies to tickets received
    // from the server, not to those handed in here.
    const auto reply = signin::fetch_client_session(c, "tk");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), error) << status;
  }
}

}  // namespace
