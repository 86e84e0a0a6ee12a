#!/usr/bin/env bash
# Installs what is missing, builds, and starts Schedule in the folder this
# script was called from (the tables live in that working folder).
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
cd "$here"
exec "$root/build/gui/schedule/schedule" "$@"
