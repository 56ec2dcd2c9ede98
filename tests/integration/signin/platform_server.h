// The test platform (tests/harness/platform_server.py) as a child process on a loopback port, with its
// control routes, and the test CA that the sign-in client is made to trust.
#pragma once

#include "child_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace signin_test {

class PlatformServer {
 public:
  // Makes the test CA when needed, starts the server and sets SSL_CERT_FILE to the CA.
  PlatformServer();
  ~PlatformServer();

  std::string origin() const;  // https://127.0.0.1:<port>
  int port() const { return port_; }
  const std::string& ca_file() const { return ca_file_; }

  // POST /__test/route with the given override ("path" plus status, body or body_text, headers, delays).
  void set_route(const nlohmann::json& route);
  nlohmann::json requests();  // GET /__test/requests
  void reset();               // POST /__test/reset

 private:
  nlohmann::json control(const std::string& method, const std::string& path, const std::string& body);
  std::string ca_file_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

// An origin on which nothing listens: connections are refused.
std::string refused_origin();

// A test suite sharing one platform stand-in: started once for the suite, reset before each test.
class PlatformServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      server_ = std::make_unique<PlatformServer>();
    } catch (const std::exception& e) {
      setup_error_ = e.what();
    }
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    ASSERT_NE(server_, nullptr) << setup_error_;
    server_->reset();
  }

  static inline std::unique_ptr<PlatformServer> server_;
  static inline std::string setup_error_;
};

}  // namespace signin_test
