#!/usr/bin/env bash
# Builds the shell (on the test hosts, otherwise as shipped) and the bare window, then measures both in
# the end-to-end sandbox. Usage: run.sh [BUILD_DIR]     (BENCH_RUNS: runs of each program, 10 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKO_PLATFORM_ORIGIN=https://app.vesko.test \
  -DVESKO_PLATFORM_DOMAIN=vesko.test -DVESKO_SIBLING_SERVICE_ORIGIN=https://sat.vesko.test >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesko-satellites bare_window
export VESKO_TEST_CA_DIR="${VESKO_TEST_CA_DIR:-$build/test-ca}"
"$root/tests/harness/e2e_sandbox.sh" python3 "$root/bench/startup/startup_bench.py" \
  "$build/vesko-satellites" "$build/bench/startup/bare_window"
