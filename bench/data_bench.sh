#!/usr/bin/env bash
# Recording a run with a full history of 1 MB results (Google Benchmark): the
# caller's cost, which must stay under 1 ms, and the writer's save time.
# The benchmark writes ~200 MB under $TMPDIR (default /tmp) and removes it.
#
# Usage: bench/data_bench.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
BUILD=${1:-build}
"$BUILD/bench/data_bench"
