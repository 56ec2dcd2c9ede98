#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks use.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake pkg-config git \
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev \
  libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev libidn2-dev libbrotli-dev brotli \
  libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev \
  libx11-dev libxrandr-dev \
  xvfb xauth openbox x11-utils x11-xserver-utils xdotool imagemagick dbus dbus-bin gnome-keyring gcr libsecret-tools \
  iproute2 util-linux procps python3 xdg-utils debianutils ca-certificates fonts-dejavu-core curl
