#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the database tests on
# SQLite and on a throwaway PostgreSQL server. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

source scripts/pg-throwaway.sh
pg_throwaway_start

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

# A minute of fuzzing the download import (longer: scripts/fuzz.sh SECONDS).
scripts/fuzz.sh 60
