#!/usr/bin/env bash
# What a desktop reads of the installed program: the menu entry, the AppStream metadata, the
# icons and the manual pages, each valid and each naming files that are installed.
# Usage: desktop_files_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

entry=$prefix/share/applications/kelvora.desktop
key() { sed -n "s/^$1=//p" "$entry"; }

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
for name in Name GenericName Comment Keywords; do
    grep -q "^$name\\[fa\\]=" "$entry" || fail "the menu entry has no Persian $name"
done
[ -x "$prefix/bin/$(key Exec)" ] || fail "the menu entry starts '$(key Exec)', which is not installed"
[ -x "$prefix/bin/$(key TryExec)" ] || fail "TryExec '$(key TryExec)' is not installed"

metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml')
[ "$(printf '%s\n' "$metainfo" | grep -c .)" = 1 ] || fail "expected one metainfo file: $metainfo"
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $report"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = kelvora.desktop ] || fail "the metainfo launches '$launchable'"

# Every size the theme looks for, each picture as large as its folder says (width and height
# are the big-endian words at bytes 16 and 20 of a PNG).
icon=$(key Icon)
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then fail "no $size x $size icon"; continue; fi
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width x $height" = "$size x $size" ] || fail "the $size x $size icon is $width x $height"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null ||
    fail "no scalable icon"

for page in kelvora jetsql; do
    file=$prefix/share/man/man1/$page.1.gz
    if ! gzip -t "$file" 2>/dev/null; then fail "no manual page $page(1)"; continue; fi
    zgrep -q "^\\.TH ${page^^} 1" "$file" || fail "$page(1) has no title line"
    command -v man >/dev/null || fail "man is missing (apt-get install man-db)"
    warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page(1): $warnings"
done

for doc in copyright changelog.gz; do
    [ -s "$prefix/share/doc/kelvora/$doc" ] || fail "no $doc"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$prefix/share/doc/kelvora/copyright" || fail "the copyright file is not machine-readable"

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "desktop files: all checks passed"
