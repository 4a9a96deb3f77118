#!/usr/bin/env bash
# Installs what is needed, builds and starts Tessalink. When no board in
# download mode is attached, it starts with the simulated board (a 210 CPU
# on a high-speed link, paced as a real one, with a debug UART that the
# serial terminal lists and picks) unless TESSALINK_SIMULATED_BOARD is
# already set. With a simulated board the views start with the sample
# images directory, examples/images, unless TESSALINK_IMAGES_DIR names
# another; a real board never gets the sample's placeholders preset.
# --boards N starts N simulated boards on one bus instead (a 210, a 4412
# with 16G of eMMC, a 6410, then again), whatever is attached, for the
# window's list of boards.
set -euo pipefail
boards=1
while [ $# -gt 0 ]; do
  case "$1" in
    --boards) boards="${2:-}"; shift 2 || { echo "--boards needs a number" >&2; exit 2; } ;;
    --boards=*) boards="${1#--boards=}"; shift ;;
    *) echo "usage: tools/run.sh [--boards N]" >&2; exit 2 ;;
  esac
done
if ! [[ "$boards" =~ ^[1-9][0-9]?$ ]]; then
  echo "--boards takes a number of boards from 1 to 99, not '$boards'" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
# Only what building and running takes; the test tools come with
# tools/run-tests.sh.
bash tools/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tessalink translations

board_attached() {
  local intf
  for intf in /sys/bus/usb/devices/*:*; do
    [ -r "$intf/bInterfaceClass" ] || continue
    [ "$(cat "$intf/bInterfaceClass")$(cat "$intf/bInterfaceSubClass")$(cat "$intf/bInterfaceProtocol")" = "ff4203" ] && return 0
  done
  return 1
}

if [ "$boards" -gt 1 ]; then
  kinds=("210,usb=high,uart" "4412,emmc=16G,usb=high" "6410,usb=high")
  setting=""
  for ((i = 0; i < boards; i++)); do
    setting+="${setting:+;}${kinds[i % 3]}"
  done
  echo "Starting with $boards simulated boards on one bus: $setting"
  export TESSALINK_SIMULATED_BOARD="$setting"
elif [ -z "${TESSALINK_SIMULATED_BOARD:-}" ] && ! board_attached; then
  echo "No board in download mode found: starting with the simulated board (CPU 210, high-speed USB, a debug UART)."
  echo "Its debug UART is the serial terminal's port: open it there, then flash and boot to watch the board come up."
  export TESSALINK_SIMULATED_BOARD=210,usb=high,uart
fi
if [ -n "${TESSALINK_SIMULATED_BOARD:-}" ]; then
  export TESSALINK_IMAGES_DIR="${TESSALINK_IMAGES_DIR:-$PWD/examples/images}"
fi
exec build/bin/tessalink
