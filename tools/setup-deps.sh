#!/usr/bin/env bash
# Installs the Debian packages OpenMoto builds and tests against.
# Idempotent: packages already present are skipped, so a second run costs
# one dpkg query. Uses sudo only when not already root.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libglm-dev libfreetype-dev libstb-dev
  libbullet-dev librecast-dev libopenal-dev libcurl4-openssl-dev
  nlohmann-json3-dev libsqlite3-dev libspdlog-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0
  fonts-wqy-microhei clang-format python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
