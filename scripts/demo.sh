#!/usr/bin/env bash
# The main job on the embedded default (SQLite), end to end: installs what is
# missing, builds the program and the admin tool, installs them into a fresh
# demo/ installation, makes a demo agency, writes sample downloads from several
# carriers (some for policies the agency already has) and runs the unattended
# transfer, whose summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the demo runs; the tests and benchmarks are built by scripts/test.sh.
cmake --build build -j"$(nproc)" --target al3import al3admin

demo="$top/demo"
rm -rf "$demo"
cmake --install build --prefix "$demo" >/dev/null
program="$demo/Program"
cat >"$program/Data.INI" <<'INI'
[SERVER]
CONTYPE=1
COMPRESSION=3
USE=1
[PATHS]
DATA=
INI

admin="$program/al3admin"
"$admin" init-db --data "$program/Data" --demo
inbox="$demo/download/ivans"
mkdir -p "$inbox"
"$admin" add-path --data "$program/Data" "$inbox" "IVANS mailbox"
"$admin" sample-downloads --out "$inbox" --transactions 300 --carriers 8 --seed 2026 --demo-policies
# A second mailbox whose carrier sends run-length compressed, one-line files.
packed="$demo/download/packed"
mkdir -p "$packed"
"$admin" add-path --data "$program/Data" "$packed" "Compressed mailbox"
"$admin" sample-downloads --out "$packed" --transactions 40 --carriers 3 --seed 7 --compressed --one-line >/dev/null

echo
echo "Installation:      $program"
echo "Download folders:  $inbox"
echo "                   $packed"
echo "Window picture:    $demo/mainwindow.png (the main window after the transfer below)"
echo
echo "Start the program with its windows:  $program/al3import"
echo "  demo users: dholt, mreyes, pnatarajan, tbecker; password: demo"
echo "  new files for Step 1:  $admin sample-downloads --out $inbox --transactions 50 --seed 9"
echo "  and a damaged one:     echo 'not an AL3 download' > $inbox/zz-damaged.al3"
echo
echo "Unattended transfer of $(find "$inbox" "$packed" -type f | wc -l) waiting download files (al3import 0):"
AL3_SCREENSHOT="$demo/mainwindow.png" "$program/al3import" 0
