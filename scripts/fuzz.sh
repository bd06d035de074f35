#!/usr/bin/env bash
# Fuzzes the way of a download into the database: normalising, cutting into
# lines and importing (tests/fuzz/fuzz_download.cpp).
#
#   scripts/fuzz.sh [SECONDS]      default 600; scripts/test.sh runs it for 60
#
# With clang it builds build-fuzz/ with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs libFuzzer on a copy of the seed corpus
# (tests/fuzz/corpus; new inputs it finds go to build-fuzz/corpus). Without
# clang it runs the plain driver of the ordinary build (build/) over the seed
# corpus and random mutations of it. A crash leaves its input as crash-* in
# build-fuzz/ (or build/) and the script exits non-zero; add the input to
# tests/fuzz/corpus once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
seeds="$PWD/tests/fuzz/corpus"

if command -v clang++ >/dev/null 2>&1; then
    sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DAL3_LIBFUZZER=ON -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
    cmake --build build-fuzz -j"$(nproc)" --target fuzz_download
    mkdir -p build-fuzz/corpus
    cd build-fuzz
    # Qt's own libraries are not instrumented: leaks they keep until exit are not findings.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ./tests/fuzz_download -max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096 \
        corpus "$seeds"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)" --target fuzz_download
    cd build
    ./tests/fuzz_download -max_total_time="$seconds" "$seeds"
fi
