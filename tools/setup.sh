#!/usr/bin/env bash
# Installs what building, testing and running need on Debian, where it is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libmodbus-dev)
# The narrow family whose widths fit the forms (PT Sans Narrow); the captions test measures in it.
packages+=(fonts-paratype)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
