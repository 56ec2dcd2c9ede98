#!/usr/bin/env bash
# Runs the whole test suite: unit, integration and end-to-end tests on a build with the test settings,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
test_settings=(-DVESKO_PLATFORM_ORIGIN=https://app.vesko.test -DVESKO_PLATFORM_DOMAIN=vesko.test
               -DVESKO_SIBLING_SERVICE_ORIGIN=https://sat.vesko.test -DVESKO_TEST_BUILD=ON)

# The update publisher's key is made at test time beside each build.
echo "== build (test settings)"
"$root/scripts/build.sh" "$root/build-test" "${test_settings[@]}" -DVESKO_UPDATE_KEY_FILE="$root/build-test/test-update-key.pem"
echo "== build (sanitizers)"
"$root/scripts/build.sh" "$root/build-asan" "${test_settings[@]}" -DVESKO_SANITIZE=ON -DVESKO_BUILD_BENCH=OFF \
  -DVESKO_UPDATE_KEY_FILE="$root/build-asan/test-update-key.pem"
echo "== build (fuzzers)"
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" "${test_settings[@]}" -DVESKO_BUILD_FUZZ=ON \
  -DVESKO_BUILD_BENCH=OFF

status=0
echo "== sanitizer run of the unit tests"
(cd "$root/build-asan" && ctest -L unit --output-on-failure -j "$jobs") || status=1
echo "== fuzzers"
(cd "$root/build-fuzz" && ctest -L fuzz --output-on-failure -j "$jobs") || status=1
echo "== unit and integration tests"
(cd "$root/build-test" && ctest -LE 'fuzz|e2e' --output-on-failure -j "$jobs") || status=1
# Each end-to-end test runs a real WebKitGTK window (three processes); a few at a time keeps their
# timing honest. Nothing is run twice: a test that fails once has found something.
echo "== end-to-end tests"
(cd "$root/build-test" && ctest -L e2e --output-on-failure -j 6) || status=1
exit $status
