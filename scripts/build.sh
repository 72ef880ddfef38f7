#!/usr/bin/env bash
# Configures and builds Vorrel in release mode into build/ (program folder: build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
