/*
 * Answers plain HTTP requests from the test web views with small fixed pages and keeps a list of
 * what was asked. The constructor binds a loopback port and builds the proxy address from it;
 * libsoup then calls on_request, which hands the message to serve on the object given at
 * registration. serve records the request first and then chooses between a 404, a redirect, the
 * relay frame and a blank page.
 */
#include "page_server.h"

#include <stdexcept>
#include <string_view>

namespace bridge_test {
namespace {

constexpr std::string_view kBlankPage = "<!doctype html><meta charset=utf-8><title>page</title><body></body>";

// A frame that relays messages for the test: {relay, id} is posted on to the parent, followed by
// {relayed: id}; {flush: id} is answered by {flushed: id, pongs} with the origins of the pongs it got.
constexpr std::string_view kRelayFrame = R"html(<!doctype html><meta charset=utf-8><title>frame</title>
<script>
  const pongs = [];
  addEventListener("message", (e) => {
    const d = e.data;
    if (d && d.type === "vesko.tts.pong") {
      pongs.push(e.origin);
    } else if (d && d.relay !== undefined) {
      parent.postMessage(d.relay, "*");
      parent.postMessage({ relayed: d.id }, "*");
    } else if (d && d.flush) {
      parent.postMessage({ flushed: d.flush, pongs }, "*");
    }
  });
</script>)html";

// Matches a whole &-separated part, so csp=sandbox is found in csp=sandbox&vkb=1 but not in
// csp=sandboxed. Parts are compared as written, without percent-decoding. A null query, as GLib
// gives for an address without one, has no flags.
bool has_query_flag(const char* query, std::string_view flag) {
  if (!query) return false;
  const std::string_view q(query);
  for (size_t start = 0; start <= q.size();) {
    const size_t end = q.find('&', start);
    const std::string_view part = q.substr(start, end == std::string_view::npos ? q.npos : end - start);
    if (part == flag) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

PageServer::PageServer() : server_(base::GRefPtr<SoupServer>::adopt(soup_server_new(nullptr, nullptr))) {
  // The null path registers the handler for every path. The object itself is the user data, so it
  // must stay at this address while the server can call it.
  soup_server_add_handler(server_.get(), nullptr, &PageServer::on_request, this, nullptr);
  base::GErrorPtr error;
  if (!soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out())) {
    throw std::runtime_error(std::string("page server: ") + base::message_of(error));
  }
  // Port 0 let the system choose, so the real port is read back from the listening address.
  GSList* uris = soup_server_get_uris(server_.get());
  if (!uris) throw std::runtime_error("page server: no address");
  proxy_uri_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

int PageServer::count(const std::string& host, const std::string& path) const {
  int n = 0;
  for (const auto& r : requests_) n += r.host == host && r.path == path;
  return n;
}

void PageServer::on_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self) {
  static_cast<PageServer*>(self)->serve(msg);
}

void PageServer::serve(SoupServerMessage* msg) {
  GUri* uri = soup_server_message_get_uri(msg);
  const char* host = g_uri_get_host(uri);
  const char* path = g_uri_get_path(uri);
  const char* query = g_uri_get_query(uri);
  // Recorded before the early returns, so favicon requests and redirects count too. GLib may give
  // null for a part, which becomes an empty string.
  requests_.push_back({host ? host : "", path ? path : "", query ? query : ""});
  const std::string_view p = path ? path : "";
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");

  if (p == "/favicon.ico") {
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  // A start address that itself ends on the launcher.
  if (p == "/app/loop") {
    soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, "/");
    return;
  }
  // A document with an opaque origin, where session storage is refused.
  if (has_query_flag(query, "csp=sandbox")) {
    soup_message_headers_replace(headers, "Content-Security-Policy", "sandbox allow-scripts");
  }
  const std::string_view body = p == "/frame" ? kRelayFrame : kBlankPage;
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, body.data(), body.size());
}

}  // namespace bridge_test
