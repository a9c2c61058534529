#!/usr/bin/env bash
# Fails when a source file of the engine includes a folder above its own. The layers, lowest
# first: format, pager, read, write, compose, sql, then the public API's implementation
# at the top of jet/src, which nothing below includes.
set -euo pipefail
cd "$(dirname "$0")/../jet/src"

layers=(format pager read write compose sql)
rank() {
    local i
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
    done
    echo "${#layers[@]}"  # the top
}

status=0
while IFS= read -r -d '' file; do
    case "$file" in
        */*) own=$(rank "${file%%/*}") ;;
        *) continue ;;  # the top may include anything below it
    esac
    while IFS= read -r included; do
        case "$included" in
            jet/*) continue ;;  # the public headers
            */*) theirs=$(rank "${included%%/*}") ;;
            *) theirs=${#layers[@]} ;;
        esac
        if [ "$theirs" -gt "$own" ]; then
            echo "jet/src/$file includes \"$included\", which lies above it" >&2
            status=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -print0 | sed -z 's|^\./||')
exit "$status"
