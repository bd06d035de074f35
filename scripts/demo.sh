#!/usr/bin/env bash
# The main job on the embedded default (SQLite), end to end: installs what is
# missing, builds, installs the program into a fresh demo/ installation, makes
# a demo agency, writes sample downloads from several carriers (some for
# policies the agency already has) and runs the unattended transfer.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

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
echo "Download files waiting: $(find "$inbox" "$packed" -type f | wc -l)"

echo
echo "Unattended transfer (al3import 0):"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$demo/.runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
QT_QPA_PLATFORM=offscreen AL3_SCREENSHOT="$demo/mainwindow.png" "$program/al3import" 0

echo
echo "Installation:      $program"
echo "Download folders:  $inbox, $packed (now $(find "$inbox" "$packed" -type f | wc -l) files)"
echo "Today's archive:   $(ls "$demo"/download/backup/*.zip 2>/dev/null | head -n 1)"
echo "Window picture:    $demo/mainwindow.png"
echo
echo "Start the program with its windows:  $program/al3import"
echo "(demo users: dholt, mreyes, pnatarajan, tbecker; password: demo)"
