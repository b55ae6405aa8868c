#!/usr/bin/env bash
# Installs what building and testing the library needs on a Debian 12 machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake g++ clang make
  default-jdk-headless          # javac, jni.h and the JVM for the end-to-end tests
  android-liblog-dev            # <android/log.h> and liblog for Linux hosts
  junit5                        # JUnit 5 console launcher for the JVM tests
  libgtest-dev libgmock-dev     # C++ unit tests
  libbenchmark-dev              # benchmarks
  binutils                      # nm, readelf for the export and page-size checks
  fontconfig fonts-dejavu-core  # headless Java2D text in the tool's sample picture and sheet
)
if [ "${BMPJNI_CROSS:-0}" = 1 ]; then
  packages+=(qemu-user g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-multilib)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
