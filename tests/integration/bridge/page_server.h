// A plain-HTTP page server on loopback that the test web views reach as their HTTP proxy, so one
// server answers for every host name (app.vesko.test, evil.test, localhost ...). It runs on the
// thread's default main context; it serves only while that context is iterated.
#pragma once

#include "base/glib_ptr.h"

#include <libsoup/soup.h>

#include <string>
#include <vector>

namespace bridge_test {

struct PageRequest {
  std::string host;
  std::string path;
  std::string query;
};

class PageServer {
 public:
  PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // "http://127.0.0.1:PORT", the address to use as proxy.
  const std::string& proxy_uri() const { return proxy_uri_; }
  const std::vector<PageRequest>& requests() const { return requests_; }
  int count(const std::string& host, const std::string& path) const;
  void forget_requests() { requests_.clear(); }

 private:
  static void on_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self);
  void serve(SoupServerMessage* msg);

  base::GRefPtr<SoupServer> server_;
  std::string proxy_uri_;
  std::vector<PageRequest> requests_;
};

}  // namespace bridge_test
