#!/usr/bin/env bash
# Installs everything the project needs on a Debian machine (run as root, or
# with sudo available). Safe to run again: installed packages are skipped.
set -e
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev libfuzzer-14-dev
  googletest libgtest-dev libbenchmark-dev valgrind
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine32 wine64 xvfb xauth
  imagemagick libstb-dev fonts-ipafont-gothic libopencv-dev locales zip unzip
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  missing+=(wine32)
fi
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
# The dialogs' Japanese captions need Wine running with the Japanese code
# page, which it takes from a Japanese locale.
if ! locale -a | grep -qix 'ja_JP.utf8'; then
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
