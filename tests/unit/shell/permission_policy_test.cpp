/*
 * Checks page_may_use_devices, which allows a page device access when the host of its address
 * equals the stored panel host.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell {
namespace {

TEST(PageMayUseDevices, OnlyPagesOnThePanelHost) {
  // The whole host must match, without regard to case: subdomains, the parent domain and longer
  // names that merely begin with the panel host are refused. The port is ignored. A null address
  // is refused like an empty one.
  const std::optional<std::string> panel = "app.vesko.test";
  const struct {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"https://app.vesko.test/app/satellites", true},
      {"https://app.vesko.test:8443/x", true},
      {"http://app.vesko.test/", true},  // the scheme is not compared
      {"https://APP.vesko.test/", true},
      {"https://a.app.vesko.test/", false},
      {"https://vesko.test/", false},
      {"https://evil.test/", false},
      {"https://app.vesko.test.evil.test/", false},
      {"about:blank", false},
      {"data:text/html,x", false},
      {"", false},
      {nullptr, false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri ? c.uri : "(no uri)");
    EXPECT_EQ(page_may_use_devices(panel, c.uri), c.allowed);
  }
}

TEST(PageMayUseDevices, NoStoredHostDeniesEverything) {
  EXPECT_FALSE(page_may_use_devices(std::nullopt, "https://app.vesko.test/"));
  // An empty stored host must deny as well, and not match pages that have no host.
  EXPECT_FALSE(page_may_use_devices(std::string(), "https://app.vesko.test/"));
}

}  // namespace
}  // namespace shell
