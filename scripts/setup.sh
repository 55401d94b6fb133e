#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and the
# locales the tests run under. Does nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libjpeg-dev libmodbus-dev liblua5.4-dev libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils locales fonts-dejavu-core clang-format
)
locales_needed=(en_US.UTF-8 fi_FI.UTF-8 de_DE.UTF-8)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

have_locales=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf8/utf-8/')
gen=0
for l in "${locales_needed[@]}"; do
  ll=$(echo "$l" | tr 'A-Z' 'a-z')
  if ! grep -qx "$ll" <<<"$have_locales"; then
    "${sudo_cmd[@]}" sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    gen=1
  fi
done
if [ $gen -eq 1 ]; then "${sudo_cmd[@]}" locale-gen >/dev/null; fi
