#!/usr/bin/env bash
# Builds and starts the program. It starts where images/logo_oxt_icons.ico is found, so that the
# main window shows its icon; settings.ini lies beside the executable.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/build.sh"
cd "$root/shell/resources"
exec "$root/build/prod_tervak"
