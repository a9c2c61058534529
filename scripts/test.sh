#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole suite, the engine
# under AddressSanitizer and UBSan, and the reader's and the writer's fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)

# House rules that need no build: the engine's layers include only downwards, and the C++
# sources are formatted as .clang-format says.
scripts/check-layers.sh
scripts/check-format.sh

cmake --preset dev
cmake --build build/dev -j"$jobs"
ctest --preset dev -j"$jobs" --timeout 600

cmake --preset asan
cmake --build build/asan -j"$jobs"
ctest --preset asan -j"$jobs" --timeout 900

if [ -f tests/fuzz/CMakeLists.txt ]; then
    # One fuzz budget, shared: the reader's fuzzer, then the writer's.
    fuzz_seconds=${KELVORA_FUZZ_SECONDS:-60}
    read_seconds=$(( (fuzz_seconds + 1) / 2 ))
    write_seconds=$(( fuzz_seconds - read_seconds ))
    cmake --preset fuzz
    cmake --build build/fuzz -j"$jobs" --target open_file_fuzzer write_fuzzer
    mkdir -p build/fuzz/corpus build/fuzz/write-corpus
    cp tests/fixtures/access/*.mdb build/fuzz/corpus/
    cp tests/fixtures/*.mdb build/fuzz/corpus/ 2>/dev/null || true
    cp tests/fuzz/write-inputs/* build/fuzz/write-corpus/ 2>/dev/null || true
    build/fuzz/tests/fuzz/open_file_fuzzer -max_total_time="$read_seconds" \
        -max_len=1048576 -rss_limit_mb=2048 -print_final_stats=1 build/fuzz/corpus
    if [ "$write_seconds" -gt 0 ]; then
        build/fuzz/tests/fuzz/write_fuzzer -max_total_time="$write_seconds" -max_len=512 \
            -rss_limit_mb=2048 -print_final_stats=1 build/fuzz/write-corpus
    fi
fi
echo "all tests passed"
