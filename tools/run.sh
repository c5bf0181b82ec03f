#!/usr/bin/env bash
# Builds the program alone (not the tests) and starts it. It starts where images/logo_oxt_icons.ico
# is found, so that the main window shows its icon; settings.ini lies beside the executable.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/build.sh" prod_tervak
cd "$root/shell/resources"
exec "$root/build/prod_tervak"
