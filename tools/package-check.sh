#!/usr/bin/env bash
# Builds the Debian package and checks it as a distribution would:
#  - its file list, dependencies and version (the changelog's, the metadata's);
#  - two builds of the same commit give the same package, byte for byte;
#  - lintian at info level (any error, warning or note fails, but for those
#    packaging/lintian-overrides lists with their reasons);
#  - the software-centre metadata (appstreamcli --pedantic), the desktop
#    entry (desktop-file-validate), every icon size, the shell completions
#    where each shell looks, each read by its shell;
#  - the packaged udev rules, read by udevadm (as root) and evaluated for the
#    group as for the seat's user;
#  - installed into a fresh root (or unpacked there), the program starts
#    offscreen with the simulated board, finds it and ends with 0 when its
#    close button is clicked; the command line lists the board and prints
#    the udev rules and steps.
#   tools/package-check.sh [build directory]      (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${1:-build-package}

# The package's binaries are the tested ones: the build takes Debian's
# hardening flags either way, and an existing build directory is reused.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINK_DEBIAN_BUILDFLAGS=ON >/dev/null
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
cmake --build "$build" -j"$jobs" --target tessalink tessalink-cli translations package_docs shell_completions \
    tessalink_driver tst_udevrules

fail() { echo "package check: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Packs build directory $1 into directory $2. The time stamps come from the
# changelog; cpack gives the archive's members the mode its umask gives the
# files it writes, so it packs with Debian's usual umask.
pack() {
  rm -rf "$2" && mkdir -p "$2"
  (cd "$1" && umask 022 && cpack -G DEB -B "$2" >/dev/null 2>&1) || fail "cpack failed for $1"
  ls "$2"/tessalink_*.deb
}
# A second build of what the package holds, beside the first (the same
# depth below the source tree, as generated sources include it by relative
# paths), packed in another staging directory at another time: the two
# packages must be the same bytes. About 80 s on 2 cores for a fresh one.
again="${build%/}-again"
cmake -S . -B "$again" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINK_DEBIAN_BUILDFLAGS=ON >/dev/null
cmake --build "$again" -j"$jobs" --target tessalink tessalink-cli translations package_docs shell_completions \
    >/dev/null
rm -f "$build"/tessalink_*.deb
first=$(pack "$build" "$work/pack1")
second=$(pack "$again" "$work/pack2")
cmp -s "$first" "$second" || fail "two builds of one commit give different packages: $first $second"
cp "$first" "$build/"
deb=$(ls "$build"/tessalink_*.deb)
echo "package: $deb"
echo "package check: two builds give the same bytes ($(sha256sum < "$deb" | cut -c1-16)…)"

id=$(sed -n 's/^set(TESSALINK_APP_ID \(.*\))$/\1/p' CMakeLists.txt)
[ -n "$id" ] || fail "no TESSALINK_APP_ID in CMakeLists.txt"
sizes=(16 24 32 48 64 128 256 512)

# The files, directories left out.
expected=$( {
  printf '%s\n' ./usr/bin/tessalink ./usr/bin/tessalink-cli \
    ./usr/lib/tessalink/language-cn.qm ./usr/lib/tessalink/tessalink \
    ./usr/lib/udev/rules.d/70-tessalink.rules \
    "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/doc/tessalink/LICENSE ./usr/share/doc/tessalink/README.md.gz \
    ./usr/share/doc/tessalink/changelog.gz ./usr/share/doc/tessalink/copyright \
    ./usr/share/doc/tessalink/examples/README.md.gz \
    "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
    ./usr/share/lintian/overrides/tessalink \
    ./usr/share/man/man1/tessalink-cli.1.gz ./usr/share/man/man1/tessalink.1.gz \
    ./usr/share/bash-completion/completions/tessalink-cli \
    ./usr/share/zsh/vendor-completions/_tessalink-cli \
    ./usr/share/fish/vendor_completions.d/tessalink-cli.fish
  for size in "${sizes[@]}"; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"; done
} | LC_ALL=C sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "unexpected file list:
$(diff <(echo "$expected") <(echo "$actual"))"
dpkg-deb -c "$deb" | awk '$1 !~ /^l/ && $1 ~ /w.$/ {bad=1; print} END {exit bad}' \
    || fail "world-writable entries"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6serialport6 libusb-1.0-0 libssl3 libvterm0 libarchive13 qt6-qpa-plugins; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
# The changelog's newest entry is the package's version, and the metadata's
# newest release.
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tessalink/changelog.gz | gzip -dc \
    | sed -n '1s/^tessalink (\([^)]*\)).*/\1/p')
[ "$logged" = "$version" ] || fail "packaging/changelog starts with version '$logged', the package is $version"

# Debian's own checks. Every note lintian keeps is overridden in
# packaging/lintian-overrides, with the reason beside it.
lintian --fail-on error,warning,info --display-info "$deb" || fail "lintian reports errors, warnings or notes"
lintian --display-info --show-overrides "$deb" | grep '^O:' || true
echo "package check: lintian finds no errors, warnings or notes but those overridden with a reason"

for script in postinst postrm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | sh -n || fail "$script is not valid sh"
done

# Installed with dpkg into a fresh root where that is allowed (its maintainer
# scripts leave the host alone there), unpacked otherwise.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
if [ "$(id -u)" -eq 0 ]; then
  dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >/dev/null 2>&1 \
      || fail "dpkg cannot install the package into a fresh root"
  dpkg --root="$root" -L tessalink | grep -qx /usr/bin/tessalink \
      || fail "dpkg does not list /usr/bin/tessalink as installed"
  echo "package check: installed into a fresh root with dpkg"
else
  dpkg-deb -x "$deb" "$root"
  echo "package check: unpacked (dpkg needs root to install into another root)"
fi
share="$root/usr/share"

# What software centres read: the metadata, valid even to the pedantic
# checks but for the notes kept here with their reasons, names the desktop
# entry, the icon, both programs, a modalias per vendor of the udev rules,
# the package's version and screenshots that docs/screenshots has.
#   cid-maybe-not-rdns: the project has no domain of its own; its id sits
#     under the reserved .invalid, as the package's contact address does.
appstream_kept='cid-maybe-not-rdns'
metainfo="$share/metainfo/$id.metainfo.xml"
notes=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) \
    || fail "appstreamcli finds the metadata invalid:
$notes"
unkept=$(grep -E '^[EWIP]: ' <<<"$notes" | grep -vE ": ($appstream_kept)( |$)" || true)
[ -z "$unkept" ] || fail "appstreamcli notes: $unkept"
xpath() { xmllint --xpath "$1" "$metainfo"; }
[ "$(xpath 'string(/component/id)')" = "$id" ] || fail "the metadata's id is not $id"
[ "$(xpath 'string(/component/launchable)')" = "$id.desktop" ] || fail "the metadata names another desktop entry"
[ "$(xpath 'string(/component/releases/release[1]/@version)')" = "$version" ] \
    || fail "the metadata's newest release is not $version"
[ "$(xpath 'count(/component/provides/binary)')" = 2 ] || fail "the metadata does not provide both programs"
vendors=$(grep -v '^#' "$root/usr/lib/udev/rules.d/70-tessalink.rules" | grep -o 'idVendor}=="[0-9a-f]*"' | cut -d'"' -f2)
for vendor in $vendors; do
  xpath "/component/provides/modalias[starts-with(., 'usb:v${vendor^^}p')]" >/dev/null 2>&1 \
      || fail "the metadata has no modalias for vendor $vendor"
done
[ "$(xpath 'count(/component/provides/modalias)')" = "$(wc -w <<<"$vendors")" ] \
    || fail "the metadata's modaliases are not the rules' vendors"
for shot in $(xpath '/component/screenshots/screenshot/image/text()'); do
  [ -f "docs/screenshots/${shot##*/}" ] || fail "screenshot ${shot##*/} is not in docs/screenshots"
done
echo "package check: appstreamcli validates the metadata (pedantic; kept: $appstream_kept)"

desktop="$share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
for size in "${sizes[@]}"; do
  icon="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is not $size×$size: $(file -b "$icon")"
done
xmllint --noout "$share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is not well-formed"
echo "package check: desktop entry valid, icon $id at ${sizes[*]} and scalable"

# The completions where each shell looks for them, each read by its shell,
# and bash's run on a word.
bash -n "$share/bash-completion/completions/tessalink-cli" || fail "bash cannot read its completion"
zsh -n "$share/zsh/vendor-completions/_tessalink-cli" || fail "zsh cannot read its completion"
fish --no-execute "$share/fish/vendor_completions.d/tessalink-cli.fish" || fail "fish cannot read its completion"
offered=$(bash --norc --noprofile -c 'source "$1"; COMP_WORDS=(tessalink-cli flash --sys); COMP_CWORD=2
    _tessalink_cli; echo "${COMPREPLY[*]}"' - "$share/bash-completion/completions/tessalink-cli")
[ "$offered" = "--system" ] || fail "bash completes 'tessalink-cli flash --sys' as '$offered'"
echo "package check: completions for bash, zsh and fish installed and read"

# The rules as packaged, evaluated for every vendor id: the group plugdev
# (mode 0660) gets exactly the devices the seat's user does.
UDEV_RULES_FILE="$root/usr/lib/udev/rules.d/70-tessalink.rules" \
    "$build/tests/packaging/tst_udevrules/tst_udevrules" -silent >/dev/null \
    || fail "the packaged udev rules do not give the boards to plugdev and the seat alike"
# udev's own parser reads them without a complaint. It runs in a mount
# namespace of its own where they are the only rules, so that nothing on
# the machine changes and no other rule runs (under a second).
only_rules="$work/udev-rules"
mkdir "$only_rules"
cp "$root/usr/lib/udev/rules.d/70-tessalink.rules" "$only_rules/"
if [ "$(id -u)" -eq 0 ] && [ -e /sys/devices/virtual/mem/null ] \
    && parsed=$(unshare -m sh -c 'for d in /usr/lib/udev/rules.d /etc/udev/rules.d /run/udev/rules.d; do
        [ ! -d "$d" ] || mount --bind "$1" "$d" || exit 1; done
        udevadm test --action=add /sys/devices/virtual/mem/null' - "$only_rules" 2>&1); then
  grep -q 'Reading rules file: .*/70-tessalink.rules' <<<"$parsed" || fail "udevadm did not read the rules:
$parsed"
  ! grep -E '70-tessalink\.rules:[0-9]+' <<<"$parsed" || fail "udevadm complains about the rules"
  echo "package check: udevadm reads the rules without a complaint"
else
  echo "package check: udevadm's reading of the rules skipped (it needs root and a mount namespace of its own)"
fi
# After install, udev runs the rules again for the boards' vendors only.
postinst=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst)
! grep 'udevadm trigger' <<<"$postinst" | grep -v -- '--attr-match=idVendor=' \
    || fail "postinst triggers more than the boards' vendors"
[ "$(sed -n 's/^ *for vendor in \(.*\); do$/\1/p' <<<"$postinst")" = "$(echo $vendors)" ] \
    || fail "postinst's vendors are not the rules'"
echo "package check: udev rules give the boards to plugdev (0660) as to the seat; postinst triggers their vendors only"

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
    timeout 60 "$root/usr/bin/tessalink" || status=$?
[ $status -eq 0 ] || fail "the installed program ended with status $status"
echo "package check: the installed program found the simulated board and closed cleanly"

# The command line runs from the package where no display is.
cli_out=$(env -i PATH=/usr/bin:/bin HOME="$work/home" TESSALINK_SIMULATED_BOARD=210 \
    TESSALINK_SIMULATED_BOARD_STORE="$work/store" timeout 60 "$root/usr/bin/tessalink-cli" list 2>/dev/null) \
    || fail "the installed tessalink-cli list ended with status $?"
[[ "$cli_out" == *"Board connected"* ]] || fail "the installed tessalink-cli does not list the board: $cli_out"
echo "package check: the installed command line lists the simulated board"

# tessalink-cli udev prints the installed rules byte for byte, and steps
# that name the installed documentation.
env -i PATH=/usr/bin:/bin HOME="$work/home" timeout 60 "$root/usr/bin/tessalink-cli" udev \
    >"$work/udev.out" 2>"$work/udev.err" || fail "the installed tessalink-cli udev ended with status $?"
cmp -s "$work/udev.out" "$root/usr/lib/udev/rules.d/70-tessalink.rules" \
    || fail "tessalink-cli udev does not print the installed rules"
grep -q "sudo usermod -aG plugdev " "$work/udev.err" || fail "tessalink-cli udev does not say how to join plugdev"
grep -qF "More: $root/usr/share/doc/tessalink/README.md.gz" "$work/udev.err" \
    || fail "tessalink-cli udev does not name the installed README: $(cat "$work/udev.err")"
echo "package check: the installed tessalink-cli udev prints the rules and the steps"
