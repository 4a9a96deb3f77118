#!/usr/bin/env bash
# Installs the Debian 12 packages Tessalink needs, and says which.
#   tools/install-deps.sh run   what building and running the program takes
#                               (tools/run.sh)
#   tools/install-deps.sh       that and what the tests, the fuzz targets and
#                               the package check take (tools/run-tests.sh, CI)
# Does nothing when they are all present already.
set -euo pipefail

run_set=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libgl-dev libusb-1.0-0-dev libssl-dev libvterm-dev
  libarchive-dev                    # images directories handed over as one archive
  dpkg-dev                          # dpkg-buildflags: the package's hardening flags
  fonts-wqy-microhei
)
test_set=(
  libumockdev-dev umockdev          # the libusb backend against emulated devices
  lrzsz picocom tio                 # the serial terminal's peers: X/YMODEM, port locks
  clang libclang-rt-14-dev          # the fuzz targets
  file lintian                      # the Debian package and its check
  appstream desktop-file-utils      # the software-centre metadata and desktop entry
  libxml2-utils                     # reading that metadata in the package check
  zsh fish                          # the shell completions
  dbus-daemon passwd                # a private bus for the suspend lock; a second user for the one-copy guard
)
# The board-farm engines the integrations are tested with. Their recommends
# would bring a QEMU for ARM, a kernel image and servers no test starts, so
# these come without them.
lean_test_set=(python3-labgrid lava-dispatcher)

case "${1:-test}" in
  run) packages=("${run_set[@]}"); lean_packages=() ;;
  test) packages=("${run_set[@]}" "${test_set[@]}"); lean_packages=("${lean_test_set[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
