#!/bin/sh
# run_as_nobody.sh PROGRAM FILTER
#
# Runs the tests of PROGRAM that FILTER names as the unprivileged user nobody
# when started as root: they check what permission bits refuse, which root
# passes through, so as root they would only skip. Started by anyone else it
# runs them as that user. The program is copied to a folder nobody may
# enter, since the build tree may lie in root's own 0700 home.
# Exit status 77 (a skip to ctest) when there is no user nobody, or when the
# tests skipped all the same.
set -eu
program=$1 filter=$2

if [ "$(id -u)" -ne 0 ]; then
    exec "$program" --gtest_filter="$filter"
fi
if ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null 2>&1; then
    echo "SKIP: no user nobody, or no setpriv (util-linux), to run the tests unprivileged"
    exit 77
fi

# In /tmp rather than TMPDIR, which may be a folder of root's own.
work=$(mktemp -d /tmp/vesk-nobody.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/"
mkdir "$work/home" "$work/runtime" "$work/tmp"
chown nobody "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"

status=0
(cd "$work/home" && HOME=$work/home XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp \
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    "$work/$(basename "$program")" --gtest_filter="$filter") >"$work/log" 2>&1 || status=$?
cat "$work/log"
[ "$status" -eq 0 ] || exit "$status"
! grep -q '^\[  SKIPPED \]' "$work/log" || exit 77
