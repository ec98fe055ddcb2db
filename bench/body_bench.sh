#!/usr/bin/env bash
# The first window of a 17 MB formatted result: highlighted whole before it
# is drawn, against drawn plain while a worker highlights it (Google
# Benchmark, medians of 5).
#
# Usage: bench/body_bench.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
BUILD=${1:-build}
"$BUILD/bench/body_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
