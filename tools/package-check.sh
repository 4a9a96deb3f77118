#!/usr/bin/env bash
# Builds the Debian package, checks its file list and dependencies, has
# lintian check it (any error or warning fails), installs it into a fresh root (or unpacks it there) and starts the program from
# there offscreen with the simulated board: it must find the board and end
# with 0 when its close button is clicked.
#   tools/package-check.sh [build directory]      (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${1:-build-package}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
cmake --build "$build" -j"$jobs" --target tessalink tessalink-cli translations package_docs tessalink_driver
rm -f "$build"/tessalink_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tessalink_*.deb)
echo "package: $deb"

fail() { echo "package check: $*" >&2; exit 1; }

# The files, directories left out.
expected="./usr/bin/tessalink
./usr/bin/tessalink-cli
./usr/lib/tessalink/language-cn.qm
./usr/lib/tessalink/tessalink
./usr/lib/udev/rules.d/70-tessalink.rules
./usr/share/applications/tessalink.desktop
./usr/share/doc/tessalink/changelog.gz
./usr/share/doc/tessalink/copyright
./usr/share/icons/hicolor/64x64/apps/tessalink.png
./usr/share/man/man1/tessalink-cli.1.gz
./usr/share/man/man1/tessalink.1.gz"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "unexpected file list:
$actual"
dpkg-deb -c "$deb" | awk '$1 !~ /^l/ && $1 ~ /w.$/ {bad=1; print} END {exit bad}' \
    || fail "world-writable entries"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6serialport6 libusb-1.0-0 libssl3 libvterm0 qt6-qpa-plugins; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
# The changelog's newest entry is the package's version.
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tessalink/changelog.gz | gzip -dc \
    | sed -n '1s/^tessalink (\([^)]*\)).*/\1/p')
[ "$logged" = "$version" ] || fail "packaging/changelog starts with version '$logged', the package is $version"

# Debian's own checks. The package needs no overrides: should one ever be
# needed, it goes into packaging/ with the reason beside it.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports errors or warnings"
echo "package check: lintian finds no errors or warnings"

for script in postinst postrm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | sh -n || fail "$script is not valid sh"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Installed with dpkg into a fresh root where that is allowed (its maintainer
# scripts leave the host alone there), unpacked otherwise.
mkdir -p "$work/root/var/lib/dpkg/info" "$work/root/var/lib/dpkg/updates"
touch "$work/root/var/lib/dpkg/status"
if [ "$(id -u)" -eq 0 ]; then
  dpkg --root="$work/root" --force-depends --force-script-chrootless -i "$deb" >/dev/null 2>&1 \
      || fail "dpkg cannot install the package into a fresh root"
  dpkg --root="$work/root" -L tessalink | grep -qx /usr/bin/tessalink \
      || fail "dpkg does not list /usr/bin/tessalink as installed"
  echo "package check: installed into a fresh root with dpkg"
else
  dpkg-deb -x "$deb" "$work/root"
  echo "package check: unpacked (dpkg needs root to install into another root)"
fi
mkdir -m 700 "$work/runtime"
# The test driver works the window: the board must show up, and the close
# button must end the program with 0.
printf 'wait-text Board connected\nclick-at 882 13\n' > "$work/script"
status=0
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" QT_QPA_PLATFORM=offscreen \
    TESSALINK_SIMULATED_BOARD=210 TESSALINK_SIMULATED_BOARD_STORE="$work/store" \
    TESSALINK_DRIVER_SCRIPT="$work/script" \
    LD_PRELOAD="$(cd "$build" && pwd)/tests/driver/libtessalink_driver.so" \
    timeout 60 "$work/root/usr/bin/tessalink" || status=$?
[ $status -eq 0 ] || fail "the installed program ended with status $status"
echo "package check: the installed program found the simulated board and closed cleanly"

# The command line runs from the package where no display is.
cli_out=$(env -i PATH=/usr/bin:/bin HOME="$work/home" TESSALINK_SIMULATED_BOARD=210 \
    TESSALINK_SIMULATED_BOARD_STORE="$work/store" timeout 60 "$work/root/usr/bin/tessalink-cli" list 2>/dev/null) \
    || fail "the installed tessalink-cli list ended with status $?"
[[ "$cli_out" == *"Board connected"* ]] || fail "the installed tessalink-cli does not list the board: $cli_out"
echo "package check: the installed command line lists the simulated board"
