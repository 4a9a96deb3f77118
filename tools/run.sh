#!/usr/bin/env bash
# Installs what is needed, builds and starts Tessalink. When no board in
# download mode is attached, it starts with the simulated board (a 210 CPU
# on a high-speed link, paced as a real one, with a debug UART that the
# serial terminal lists and picks) unless TESSALINK_SIMULATED_BOARD is
# already set. With a simulated board the views start with the sample
# images directory, examples/images, unless TESSALINK_IMAGES_DIR names
# another; a real board never gets the sample's placeholders preset.
set -euo pipefail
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

if [ -z "${TESSALINK_SIMULATED_BOARD:-}" ] && ! board_attached; then
  echo "No board in download mode found: starting with the simulated board (CPU 210, high-speed USB, a debug UART)."
  echo "Its debug UART is the serial terminal's port: open it there, then flash and boot to watch the board come up."
  export TESSALINK_SIMULATED_BOARD=210,usb=high,uart
fi
if [ -n "${TESSALINK_SIMULATED_BOARD:-}" ]; then
  export TESSALINK_IMAGES_DIR="${TESSALINK_IMAGES_DIR:-$PWD/examples/images}"
fi
exec build/bin/tessalink
