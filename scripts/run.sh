#!/usr/bin/env bash
# Builds velko-VOCABULARY and starts it in your own data folder, so your
# words survive a rebuild: ~/.local/share/velko-VOCABULARY (or
# $XDG_DATA_HOME/velko-VOCABULARY).  The empty template is put there once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_BUILD_DIR:-$top/build}"

"$top/scripts/install-deps.sh"
# The test script's folder and build type: after it, nothing is built again.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target velko-vocabulary template

data="${XDG_DATA_HOME:-$HOME/.local/share}/velko-VOCABULARY"
mkdir -p "$data"
[ -e "$data/vkVocabulary.tem" ] || cp "$build/vkVocabulary.tem" "$data/vkVocabulary.tem"
cd "$data"
exec "$build/velko-vocabulary"
