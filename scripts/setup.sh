#!/usr/bin/env bash
# Installs what building and testing the library needs on a Debian 12 machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake g++ clang make
  default-jdk-headless          # javac, jni.h and the JVM for the end-to-end tests
  android-liblog-dev            # <android/log.h> and liblog for Linux hosts
  libhwy-dev                    # Highway's headers: the vector kernels (nothing of it is linked)
  junit5                        # JUnit 5 console launcher for the JVM tests
  libgtest-dev libgmock-dev     # C++ unit tests
  libbenchmark-dev              # benchmarks
  binutils                      # nm, readelf for the export and page-size checks
  fontconfig fonts-dejavu-core  # headless Java2D text in the tool's sample picture and sheet
)
# Cross tests (scripts/cross-test.sh): Debian's cross compilers for arm64-v8a,
# armeabi-v7a and 32-bit x86 (g++-multilib would conflict with the other two), qemu-user
# to run the arm test binaries, and
# liblog of each target architecture (multiarch) to link the shared object.
foreign=()
if [ "${BMPJNI_CROSS:-0}" = 1 ]; then
  packages+=(qemu-user g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
             android-liblog-dev:arm64 android-liblog-dev:armhf android-liblog-dev:i386
             libhwy-dev:arm64 libhwy-dev:armhf libhwy-dev:i386)
  foreign=(arm64 armhf i386)
fi
# The benchmark's peers and chart (scripts/bench.sh sets it): libyuv, OpenCV's core and
# image processing (not the whole of libopencv-dev), gnuplot without X. Neither the library
# nor the tests use them.
if [ "${BMPJNI_BENCH:-0}" = 1 ]; then
  packages+=(libyuv-dev libopencv-imgproc-dev gnuplot-nox)
fi
# Fuzzing, ThreadSanitizer and LeakSanitizer builds use clang 14's runtimes.
if [ "${BMPJNI_SANITIZERS:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
added_arch=0
for a in "${foreign[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$a"; then
    $SUDO dpkg --add-architecture "$a"
    added_arch=1
  fi
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $added_arch = 1 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
