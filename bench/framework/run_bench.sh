#!/bin/sh
# Usage: bench/framework/run_bench.sh BUILD_DIR [CALLS_PER_BLOCK [ROUNDS [ARG_BYTES]]]
# Runs the invoke bridge round-trip benchmark in a real web view under Xvfb.
set -eu
build=${1:?build directory}
shift
exec xvfb-run -a "$build/bench/framework/framework_roundtrip_bench" "$@"
