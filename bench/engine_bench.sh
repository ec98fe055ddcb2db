#!/usr/bin/env bash
# Per-keystroke paths (Google Benchmark): suggestions and detection.
set -euo pipefail
BUILD=${1:-build}
"$BUILD/bench/engine_bench" --benchmark_min_time=0.2
