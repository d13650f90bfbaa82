#!/bin/sh
# Installs the Debian 12 packages the build, the program and the tests need.
# Quick when nothing is missing: only absent packages go to apt-get.
set -eu
PACKAGES="
build-essential cmake ninja-build pkg-config clang-format
qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-svg-dev qt6-translations-l10n
libqt6svg6 libqt6opengl6-dev libgl-dev
libstb-dev libcurl4-openssl-dev libpcre2-dev libssl-dev libpsl-dev
fonts-wqy-microhei
googletest libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev libsimdjson-dev
xvfb xauth xdotool openbox x11-utils openssl ca-certificates
"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
