#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vorrel. The database lives in build/bin/Data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/vorrel "$@"
