#!/usr/bin/env bash
# Builds the shell (test settings) and the bare window, then measures both in the e2e sandbox.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_PLATFORM_ORIGIN=https://app.vesko.test \
  -DVESKO_PLATFORM_DOMAIN=vesko.test -DVESKO_SIBLING_SERVICE_ORIGIN=https://sat.vesko.test >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesko-satellites bare_window
"$root/tests/harness/e2e_sandbox.sh" python3 "$root/bench/startup/startup_bench.py" \
  "$build/vesko-satellites" "$build/bench/startup/bare_window"
