#!/usr/bin/env bash
# Builds the Debian package, checks its file list and dependencies, unpacks
# it into a fresh root and starts the unpacked program offscreen with the
# simulated board for a few seconds.
#   tools/package-check.sh [build directory]      (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tessalink translations
rm -f "$build"/tessalink_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tessalink_*.deb)
echo "package: $deb"

fail() { echo "package check: $*" >&2; exit 1; }

# The files, directories left out.
expected="./usr/bin/language-cn.qm
./usr/bin/tessalink
./usr/lib/udev/rules.d/70-tessalink.rules
./usr/share/applications/tessalink.desktop
./usr/share/icons/hicolor/64x64/apps/tessalink.png"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$actual" = "$expected" ] || fail "unexpected file list:
$actual"
dpkg-deb -c "$deb" | awk '$1 ~ /w.$/ {bad=1; print} END {exit bad}' \
    || fail "world-writable entries"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6serialport6 libusb-1.0-0 qt6-qpa-plugins; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
for script in postinst postrm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | sh -n || fail "$script is not valid sh"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
mkdir -m 700 "$work/runtime"
status=0
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    TESSALINK_SIMULATED_BOARD=210 TESSALINK_SIMULATED_BOARD_STORE="$work/store" \
    timeout 5 "$work/root/usr/bin/tessalink" || status=$?
# Still running when the time was up is the good outcome; an early exit with
# 0 means another copy held the single-instance guard.
case $status in
  124) echo "package check: the unpacked program ran for 5 s" ;;
  0) fail "the unpacked program ended at once (another copy running?)" ;;
  *) fail "the unpacked program ended with status $status" ;;
esac
