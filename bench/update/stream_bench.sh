#!/usr/bin/env bash
# End-to-end speed of an update download: a 64 MiB installer streamed from page script to the shell in
# 1 MiB base64 chunks (vesko_update_begin / vesko_update_chunk, progress events on), against `cp` of
# the same bytes. Runs the real shell in the e2e sandbox.
# Usage: bench/update/stream_bench.sh [build-dir]   (a build with the test settings)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_PLATFORM_ORIGIN=https://app.vesko.test \
  -DVESKO_PLATFORM_DOMAIN=vesko.test -DVESKO_SIBLING_SERVICE_ORIGIN=https://sat.vesko.test \
  -DVESKO_TEST_BUILD=ON -DVESKO_UPDATE_KEY_FILE="$build/test-update-key.pem" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vesko-satellites base64_bench update_chunk_bench
echo "== decoder alone"
"$build/bench/update/base64_bench" --benchmark_min_time=0.5
echo "== one chunk command body (decode, append, progress), no bridge"
"$build/bench/update/update_chunk_bench" --benchmark_min_time=0.5
echo "== page to file, 64 MiB in 1 MiB chunks, against cp"
VESKO_SHELL_BIN="$build/vesko-satellites" VESKO_BUILD_DIR="$build" VESKO_TEST_CA_DIR="$build/test-ca" \
PYTHONPATH="$root/tests/e2e:$root/tests/harness" \
  "$root/tests/harness/e2e_sandbox.sh" python3 -u "$root/bench/update/stream_bench.py"
