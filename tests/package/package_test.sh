#!/bin/sh
# package_test.sh CPACK CPACK_CONFIG VERSION HAS_WINDOW DESKTOP_SOURCE HARDENED
#
# Makes the .deb with CPACK from CPACK_CONFIG into a temporary folder, unpacks
# it with dpkg -x and checks its control fields, its files and that the
# unpacked vesk-drill runs and converts a board; lintian, where it is
# installed, must find no error and no warning. HAS_WINDOW is 1 when the
# build tree has the window program, which the package must then hold too;
# HARDENED is 1 when the programs are built with the hardening flags (not so
# in the sanitizer build), which lintian must then find.
set -eu

cpack=$1 config=$2 version=$3 has_window=$4 desktop_source=$5 hardened=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The package.
if ! "$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" "$work"/out/_CPack_Packages/*/DEB/PreinstallOutput.log >&2 || true
    fail "cpack could not make the package"
fi
set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .deb from cpack, found: $*"
deb=$1
echo "package: $(basename "$deb"), $(wc -c <"$deb") bytes"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = veskhandler ] || fail "Package is '$(field Package)', not veskhandler"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
maintainer=$(field Maintainer)
case $maintainer in
*?" <"?*@?*">") ;;
*) fail "Maintainer '$maintainer' is not of the form 'Name <address>'" ;;
esac
# Built without the window, the package must not promise it.
description=$(field Description)
if [ "$has_window" = 0 ] && printf '%s\n' "$description" | grep -qi 'veskhandler\|window'; then
    fail "the converter-only package's description speaks of the window program: $description"
fi
depends=$(field Depends)
echo "Depends: $depends"
dpkg-deb -I "$deb" | grep -q '^ Depends: ' || fail "dpkg-deb -I shows no Depends"
required="libc6 libstdc++6"
if [ "$has_window" = 1 ]; then
    required="$required libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins"
fi
for package in $required; do
    # Each entry of Depends is "name" or "name (version)", split by ", ".
    printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" ||
        fail "Depends lacks $package"
done

# Files: all under /usr, and the ones the package must hold.
dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -v '^\./usr/' | grep -v '^\./$' >"$work/outside" &&
    fail "files outside /usr: $(cat "$work/outside")"
dpkg -x "$deb" "$work/root"
root=$work/root/usr
files="bin/vesk-drill share/man/man1/vesk-drill.1.gz"
files="$files share/doc/veskhandler/copyright share/doc/veskhandler/changelog.gz"
if [ "$has_window" = 1 ]; then
    files="$files bin/veskhandler share/man/man1/veskhandler.1.gz"
    files="$files share/applications/veskhandler.desktop"
    files="$files share/icons/hicolor/scalable/apps/veskhandler.svg"
fi
for file in $files; do
    [ -f "$root/$file" ] || fail "the package lacks /usr/$file"
done
# The package that holds a file, as dpkg knows it: with or without /usr in
# front, as the merged /usr may give it.
owner() {
    for candidate in "$1" "/usr$1" "${1#/usr}"; do
        found=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p')
        [ -n "$found" ] && echo "$found" && return 0
    done
    return 1
}
depended=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for program in vesk-drill veskhandler; do
    [ -f "$root/bin/$program" ] || continue
    [ -x "$root/bin/$program" ] || fail "/usr/bin/$program is not executable"
    ! ldd "$root/bin/$program" | grep 'not found' || fail "/usr/bin/$program misses libraries"
    # Every library the program links is of a package that Depends names, so
    # that apt brings it (minizip's among them, for the fab package's zip).
    for library in $(readelf -d "$root/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        # ldd names the dynamic loader by its path alone.
        path=$(ldd "$root/bin/$program" |
            awk -v name="$library" '$1 == name { print $3 } $1 ~ ("/" name "$") { print $1 }')
        [ -n "$path" ] || fail "ldd does not find $library of /usr/bin/$program"
        package=$(owner "$path") || fail "no package holds $path ($library of /usr/bin/$program)"
        printf '%s\n' "$depended" | grep -qx "$package" ||
            fail "Depends lacks $package, whose $library /usr/bin/$program links"
    done
done

# The unpacked converter: its version, and a board with a drilled pad, a pad
# that is not drilled and a via. The points sort as text, so x 1200 comes
# before x 900.
drill=$root/bin/vesk-drill
[ "$("$drill" --version)" = "vesk-drill $version" ] || fail "vesk-drill --version: $("$drill" --version)"
mkdir "$work/boards"
printf 'PCB FILE 4\r\nCV\r\n 900  500 \r\nCP\r\n 1200  3400  0  0  0  0  0  13 \r\nFP\r\n 50  60  0  0  0  0  0  12 \r\nENDPCB\r\n' \
    >"$work/boards/amp.pcb"
status=0
(cd "$work" && "$drill" boards/amp.pcb) || status=$?
[ "$status" -eq 0 ] || fail "vesk-drill boards/amp.pcb exited with $status"
for extension in txt srt fin; do
    [ -f "$work/boards/amp.$extension" ] || fail "vesk-drill wrote no amp.$extension"
done
printf ' 1200 \r\n 3400 \r\n 900 \r\n 500 \r\n' >"$work/expected.fin"
cmp "$work/expected.fin" "$work/boards/amp.fin" || fail "amp.fin differs from the expected drill file"

# The desktop entry (the packaged one, else its source) and the man page.
desktop=$desktop_source
[ "$has_window" = 1 ] && desktop=$root/share/applications/veskhandler.desktop
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
else
    echo "SKIP: desktop-file-validate is not installed (package desktop-file-utils); desktop entry not validated"
fi
if command -v man >/dev/null 2>&1 && command -v groff >/dev/null 2>&1; then
    for page in "$root"/share/man/man1/*.1.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
            man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "warnings from $(basename "$page"): $warnings"
    done
else
    echo "SKIP: man or groff is not installed; man pages not checked"
fi
# The copyright file in Debian's machine-readable form, naming the licence.
copyright=$root/share/doc/veskhandler/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
gzip -t "$root/share/doc/veskhandler/changelog.gz" || fail "changelog.gz is not gzip data"

# lintian, Debian's own check of a package.
if command -v lintian >/dev/null 2>&1; then
    # It warns on stderr when run as root, which CI does. Its hardening tags
    # (bindnow, PIE, fortify) are only information, so they are looked for.
    lintian -I --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.out" \
        2>"$work/lintian.err" ||
        fail "lintian finds errors or warnings in the package: $(cat "$work/lintian.out" "$work/lintian.err")"
    if [ "$hardened" = 1 ] && grep 'hardening-' "$work/lintian.out"; then
        fail "lintian finds programs built without the hardening flags"
    fi
else
    echo "SKIP: lintian is not installed; the package was not checked by lintian"
fi
echo "package test passed"
