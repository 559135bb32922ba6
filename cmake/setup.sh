#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine, when it is missing.
# Quiet and quick when everything is there already.
set -eu
packages="wine32:i386 wine64 fonts-wine g++-mingw-w64-i686-posix libz-mingw-w64-dev xvfb xauth
imagemagick fonts-wqy-zenhei espeak-ng sox libstb-dev googletest libbenchmark-dev zlib1g-dev cmake g++ clang make python3
dante-server tinyproxy locales libclang-rt-dev libssl-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
if [ -n "$missing" ]; then
  echo "installing:$missing"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then $sudo dpkg --add-architecture i386; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
# Wine needs the GBK code page, which it takes from a Chinese locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  echo "generating the zh_CN.UTF-8 locale"
  $sudo sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
