// The access grant's origins come from the build settings; these tests expect the test values.
#pragma once

#include "build_settings.h"

#include <gtest/gtest.h>

#include <string_view>

inline bool built_with_test_settings() {
  return std::string_view(settings::kPlatformOrigin) == "https://app.vesko.test" &&
         std::string_view(settings::kPlatformDomain) == "vesko.test" &&
         std::string_view(settings::kSiblingServiceOrigin) == "https://sat.vesko.test";
}

#define REQUIRE_TEST_SETTINGS()                                                                  \
  do {                                                                                           \
    if (!built_with_test_settings()) GTEST_SKIP() << "configure with the vesko.test settings";  \
  } while (0)
