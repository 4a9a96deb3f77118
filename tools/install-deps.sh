#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Tessalink.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libgl-dev libusb-1.0-0-dev libssl-dev libvterm-dev
  libumockdev-dev umockdev
  fonts-wqy-microhei
  dpkg-dev file lintian
  lrzsz picocom tio
  clang libclang-rt-14-dev
  libarchive-dev
)
# The board-farm engines the integrations are tested with. Their recommends
# would bring a QEMU, a kernel image and servers a test never starts, so
# these come without them.
lean_packages=(python3-labgrid lava-dispatcher)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
lean_missing=()
for p in "${lean_packages[@]}"; do
  installed "$p" || lean_missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#lean_missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]} ${lean_missing[*]}"
$sudo apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ ${#lean_missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${lean_missing[@]}"
fi
