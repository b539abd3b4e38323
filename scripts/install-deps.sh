#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's packages only.
# Idempotent; run as root (or through sudo).
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -E bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config ninja-build clang-format \
  libasan8 libubsan1 libtsan2 \
  clang libclang-rt-14-dev \
  libgtk-3-dev libwebkit2gtk-4.1-dev libepoxy-dev libx11-dev libxtst-dev libxi-dev \
  libbrotli-dev libpng-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  xvfb xauth x11-utils x11-xserver-utils xdotool wmctrl openbox dbus dbus-x11 \
  python3 python3-dbus python3-gi gir1.2-glib-2.0 gir1.2-webkit2-4.1 imagemagick \
  fonts-dejavu-core ca-certificates locales minisign openssl iproute2
# An 8-bit locale: the tests check that text handling does not follow the locale.
if ! locale -a | grep -qx 'en_US.iso88591'; then
  localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
fi
