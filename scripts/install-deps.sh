#!/usr/bin/env bash
# Installs the Debian 12 packages Vorrel needs to build, run and test. The one list, used by the
# README's commands and by CI. Uses sudo when not root; does nothing when all are present.
set -euo pipefail

PACKAGES=(
    build-essential cmake
    qt6-base-dev libqt6sql6-sqlite qt6-qpa-plugins
    libsqlite3-dev sqlite3
    libgmime-3.0-dev pkg-config
    libxml2-dev
    libgl1-mesa-dev
    xdg-utils
    fonts-dejavu-core
    fonts-liberation poppler-utils
    python3
    libical-dev python3-icalendar
    libqt6svg6 dpkg-dev lintian appstream desktop-file-utils librsvg2-bin man-db
    dbus
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The Thunderbird extension's linter comes from npm. Looked for as a command, not as a package:
# a nodejs from elsewhere (nodesource's bundles npm) conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
