#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev sqlite3 libsodium-dev
  libbullet-dev
  libenet-dev libmsgpack-cxx-dev
  libcurl4-openssl-dev
  nlohmann-json3-dev libtomlplusplus-dev
  libsdl2-dev libimgui-dev libepoxy-dev libgl1-mesa-dev libgl1-mesa-dri fonts-dejavu-core zlib1g-dev
  xvfb xauth xdg-utils libnotify-bin
  clang libclang-rt-14-dev clang-format clang-tidy
  libglm-dev libstb-dev libtinygltf-dev fonts-material-design-icons-iconfont
  libcli11-dev libcpp-httplib-dev
  libhiredis-dev redis-server python3-enet python3-msgpack
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
