#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Idempotent: prints nothing and touches nothing when everything is present.
set -euo pipefail

packages=(
  # build and test
  cmake ninja-build g++ clang-14 libclang-rt-14-dev lld-14 libgtest-dev libgmock-dev libbenchmark-dev pkg-config
  # cross-build determinism check (aarch64 under qemu-user)
  g++-aarch64-linux-gnu qemu-user jq
  # core libraries
  nlohmann-json3-dev libpcg-cpp-dev libjpeg62-turbo-dev libssl-dev libenet-dev libopenal-dev libopenal1 libsndfile1-dev libvorbis-dev libogg-dev
  # image encoding for the texture generator
  libstb-dev
  # Qt 6.4
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-private-dev qt6-declarative-dev-tools
  qt6-quick3d-dev qt6-quick3d-dev-tools qt6-svg-dev qt6-shadertools-dev qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qtquick-timeline
  qml6-module-quick3d qml6-module-quick3d-assetutils qml6-module-quick3d-helpers qml6-module-quick3d-particles3d
  qml6-module-quick3d-particleeffects qml6-module-quick3d-effects qt6-quick3d-assetimporters-plugin
  # the file dialog drawn by Qt Quick where the platform has none
  qml6-module-qt-labs-folderlistmodel qml6-module-qtcore
  # Qt's own texts (standard buttons, the file dialog) in Arabic
  qt6-translations-l10n
  # display for tests, fonts
  xvfb xauth libgl1-mesa-dri libegl-mesa0 mesa-utils fonts-noto-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
