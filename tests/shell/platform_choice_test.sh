#!/usr/bin/env bash
# Which window system back end the program asks Qt for. With no X server reachable, the start
# fails at once, and Qt's first complaint names the back end it tried first: X11 when nothing was
# asked for, even in a Wayland session (where Qt on its own tries Wayland first); whatever was
# asked for otherwise.
# Usage: platform_choice_test.sh PROGRAM
set -euo pipefail
program=$1
ulimit -c 0

failures=0
# case | environment (space-separated) | arguments | text of the first complaint | text not expected
# anywhere
cases=(
    "Wayland session|XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE WAYLAND_DISPLAY=kelvora-none||qt.qpa.xcb: could not connect to display|"
    "no session type|||qt.qpa.xcb: could not connect to display|"
    "asked for in QT_QPA_PLATFORM|QT_QPA_PLATFORM=kelvora-nosuch XDG_SESSION_TYPE=wayland||\"kelvora-nosuch\"|qt.qpa.xcb"
    "asked for on the command line|XDG_SESSION_TYPE=wayland|-platform kelvora-nosuch|\"kelvora-nosuch\"|qt.qpa.xcb"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name environment arguments expected unexpected <<< "$entry"
    # shellcheck disable=SC2086 # the fields are lists of words
    output=$(env -i PATH="$PATH" HOME="${TMPDIR:-/tmp}" DISPLAY=:kelvora-none $environment \
             "$program" $arguments 2>&1 < /dev/null) && status=0 || status=$?
    if [ "$status" -eq 0 ]; then
        echo "FAIL [$name]: started without any display" >&2; failures=$((failures + 1))
    elif ! grep -m1 '^qt\.qpa' <<< "$output" | grep -qF -- "$expected"; then
        echo "FAIL [$name]: no '$expected' in: $output" >&2; failures=$((failures + 1))
    elif [ -n "$unexpected" ] && grep -qF -- "$unexpected" <<< "$output"; then
        echo "FAIL [$name]: '$unexpected' in: $output" >&2; failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "platform choice: all cases passed"
