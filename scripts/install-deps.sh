#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's packages only.
# Idempotent: on a machine that has them all it changes nothing and asks no registry. Run as root
# (or through sudo) when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build clang-format
  libasan8 libubsan1 libtsan2
  clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libepoxy-dev libx11-dev libx11-xcb-dev libxtst-dev libxi-dev
  libbrotli-dev libpng-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool wmctrl openbox dbus dbus-x11 xterm
  at-spi2-core libglib2.0-bin
  python3 python3-dbus python3-gi gir1.2-glib-2.0 gir1.2-webkit2-4.1 imagemagick
  fonts-dejavu-core ca-certificates locales minisign openssl iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qx 'install ok installed' || missing+=("$p")
done
# An 8-bit locale: the tests check that text handling does not follow the locale.
need_locale=0
locale -a 2>/dev/null | grep -qx 'en_US.iso88591' || need_locale=1

if [ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -E bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
fi
