// The main of a window test program: builds the application in a fresh home, runs the tests, removes
// the home and ends without the application's teardown (the tests leave windows open).
#pragma once

#include "test_app_context.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace fwtest {

inline int run_tests_with_app(const char* prefix, fw::Builder builder, std::filesystem::path& home,
                              std::optional<fw::App>& app) {
  auto made = make_test_home(prefix);
  if (!made) return 1;
  home = *made;
  auto built = builder.web_extension_directory(FW_WEB_EXTENSION_BUILD_DIR).build(test_app_context());
  if (!built.ok()) {
    fprintf(stderr, "cannot build the application: %s\n", built.error().c_str());
    return 1;
  }
  app.emplace(std::move(*built));
  int rc = RUN_ALL_TESTS();
  std::filesystem::remove_all(home);
  fflush(nullptr);
  _exit(rc);
}

}  // namespace fwtest
