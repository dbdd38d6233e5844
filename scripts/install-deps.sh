#!/usr/bin/env bash
# The single list of Debian packages Quillmar needs to build, test and run.
# Installs only what is missing; safe to run again. Needs root (or sudo) on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-dev  # libFuzzer: the fuzz targets in tests/fuzz
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-httpserver-dev
  qt6-websockets-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtqml-models
  qml6-module-qtquick-shapes qml6-module-qt-labs-folderlistmodel
  qml6-module-qtqml
  qcoro-qt6-dev libyaml-cpp-dev libsimdjson-dev libbenchmark-dev
  libvterm-dev  # the terminal's escape-sequence parser and screen
  fonts-jetbrains-mono libgl-dev
  zlib1g-dev  # the demo cluster's SPDY header blocks (exec, port-forward)
  xvfb xauth
  desktop-file-utils file appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ! command -v kubectl >/dev/null 2>&1; then
  missing+=(kubernetes-client)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
