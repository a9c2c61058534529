#!/usr/bin/env bash
# The installed launcher and the reader's copy of the collection. The build is installed into
# scratch prefixes with `cmake --install`, as the README does it, and the program is replaced by a
# stand-in that reports the folder it was started in and whether it could write kelvora.mdb
# there.
# Usage: launcher_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

scratch=$(mktemp -d)
immutable=()
cleanup() {
    for path in "${immutable[@]}"; do chattr -i "$path" 2>/dev/null || true; done
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL [$case]: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"; }

# Installs the build into PREFIX and puts the stand-in in place of the program.
install_into() {
    "$cmake" --install "$build" --prefix "$1" >/dev/null
    cat > "$1/libexec/kelvora/kelvora" <<'EOF'
#!/bin/sh
{
    echo "cwd=$(pwd -P)"
    if [ -w kelvora.mdb ]; then echo writable=yes; else echo writable=no; fi
    echo "args=$*"
} > "$KELVORA_REPORT"
EOF
    chmod +x "$1/libexec/kelvora/kelvora"
}

# Runs the launcher of PREFIX with the environment given after it, from the scratch folder (a
# relative path then stays inside it); the report lands in $report, the launcher's standard
# error in $messages.
report=$scratch/report
messages=$scratch/messages
launch() {
    local prefix=$1; shift
    rm -f "$report"
    (cd "$scratch" && env -i PATH="$PATH" KELVORA_REPORT="$report" "$@" \
        "$prefix/bin/kelvora" --first "two words" 2>"$messages") ||
        fail "the launcher failed: $(cat "$messages")"
    [ -f "$report" ] || fail "the program was not started"
}
reported() { sed -n "s/^$1=//p" "$report"; }

# As root, permissions stop nothing: the immutable flag stands in for them.
make_unwritable() {
    chmod a-w "$1"
    if [ "$(id -u)" -eq 0 ]; then
        chattr +i "$1" 2>/dev/null || return 1
        immutable+=("$1")
    fi
}

shipped_bytes=$(cksum < "$build/kelvora.mdb")
prefix=$scratch/usr
install_into "$prefix"
shipped=$prefix/share/kelvora/shipped/kelvora.mdb

case="shipped collection"
[ -f "$shipped" ] || fail "no collection at $shipped"
expect_eq "$(stat -c %a "$shipped")" 444 "its mode"

case="first start"
home=$scratch/home1
mkdir -p "$home"
launch "$prefix" HOME="$home"
own=$home/.local/share/kelvora/kelvora.mdb
expect_eq "$(reported cwd)" "$home/.local/share/kelvora" "the folder"
expect_eq "$(reported writable)" yes "the copy is writable"
expect_eq "$(stat -c %a "$own")" "$(printf '%o' $((0666 & ~0$(umask))))" "the copy's mode"
expect_eq "$(reported args)" "--first two words" "the arguments"
expect_eq "$(cksum < "$own")" "$shipped_bytes" "the copy's bytes"
expect_eq "$(find "$home/.local/share/kelvora" -name '.kelvora.mdb.*' | wc -l)" 0 "leftover parts"

case="second start keeps the edits"
echo edited >> "$own"
edited_bytes=$(cksum < "$own")
launch "$prefix" HOME="$home"
expect_eq "$(reported cwd)" "$home/.local/share/kelvora" "the folder"
expect_eq "$(cksum < "$own")" "$edited_bytes" "the copy's bytes"

case="started through a link"
mkdir -p "$scratch/links/bin"
ln -s "$prefix/bin/kelvora" "$scratch/links/bin/kelvora"
launch "$scratch/links" HOME="$home"
expect_eq "$(reported cwd)" "$home/.local/share/kelvora" "the folder"

case="XDG_DATA_HOME"
launch "$prefix" HOME="$home" XDG_DATA_HOME="$scratch/xdg"
expect_eq "$(reported cwd)" "$scratch/xdg/kelvora" "the folder"
expect_eq "$(cksum < "$scratch/xdg/kelvora/kelvora.mdb")" "$shipped_bytes" "the copy's bytes"
for relative in "" "relative/data"; do
    launch "$prefix" HOME="$home" XDG_DATA_HOME="$relative"
    expect_eq "$(reported cwd)" "$home/.local/share/kelvora" "the folder with '$relative'"
done

case="the reader's folder linked to the shipped one"
mkdir -p "$scratch/linked"
ln -s "$prefix/share/kelvora/shipped" "$scratch/linked/kelvora"
launch "$prefix" HOME="$home" XDG_DATA_HOME="$scratch/linked"
expect_eq "$(reported cwd)" "$prefix/share/kelvora/shipped" "the folder"
grep -q "read-only" "$messages" || fail "no word of read-only: $(cat "$messages")"

case="no home"
launch "$prefix"
expect_eq "$(reported cwd)" "$prefix/share/kelvora/shipped" "the folder"

case="read-only copy"
home=$scratch/home2
mkdir -p "$home/.local/share/kelvora"
echo "the reader's own" > "$home/.local/share/kelvora/kelvora.mdb"
if make_unwritable "$home/.local/share/kelvora/kelvora.mdb"; then
    launch "$prefix" HOME="$home"
    expect_eq "$(reported cwd)" "$home/.local/share/kelvora" "the folder"
    expect_eq "$(reported writable)" no "the copy is writable"
    expect_eq "$(cat "$home/.local/share/kelvora/kelvora.mdb")" "the reader's own" "the copy"
    grep -q "read-only" "$messages" || fail "no word of read-only: $(cat "$messages")"
else
    echo "skipped [$case]: cannot make a file read-only here" >&2
fi

case="unwritable home"
home=$scratch/home3
mkdir -p "$home"
if make_unwritable "$home"; then
    launch "$prefix" HOME="$home"
    expect_eq "$(reported cwd)" "$prefix/share/kelvora/shipped" "the folder"
    expect_eq "$(cksum < "$shipped")" "$shipped_bytes" "the shipped collection"
    grep -q "read-only" "$messages" || fail "no word of read-only: $(cat "$messages")"
else
    echo "skipped [$case]: cannot make a folder read-only here" >&2
fi

case="the prefix .local in the home folder, reinstalled after an edit"
home=$scratch/home4
install_into "$home/.local"
launch "$home/.local" HOME="$home"
own=$home/.local/share/kelvora/kelvora.mdb
expect_eq "$(reported cwd)" "$home/.local/share/kelvora" "the folder"
expect_eq "$(reported writable)" yes "the copy is writable"
[ "$own" -ef "$home/.local/share/kelvora/shipped/kelvora.mdb" ] && fail "the copy is the shipped file"
echo edited >> "$own"
edited_bytes=$(cksum < "$own")
install_into "$home/.local"
launch "$home/.local" HOME="$home"
expect_eq "$(cksum < "$own")" "$edited_bytes" "the copy after reinstalling"
expect_eq "$(cksum < "$home/.local/share/kelvora/shipped/kelvora.mdb")" "$shipped_bytes" \
    "the shipped collection after reinstalling"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "launcher: all cases passed"
