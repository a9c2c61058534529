#!/usr/bin/env bash
# The hover colours on a real X server with a window manager: the intro window's entry label and
# the browsing window's first topic label are maroon, and green under the pointer, also after a
# hot spot took a window off the screen on the press (its release then lands elsewhere or
# nowhere): after the browsing window's close hot spot, after either window's minimise hot spot
# and the window's return. Runs inside tests/support/with_xvfb.sh --wm.
set -euo pipefail
program=$1
collection=$2
. "$(dirname "$0")/../support/program_windows.sh"
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$collection" "$work/kelvora.mdb"

maroon='#800000'
green='#008000'

# Prints "green" or "maroon": what the caption in the $4 x $5 box at ($2, $3) of window $1 is
# drawn in; fails when it shows both or neither.
caption_colour() {
    local greens maroons
    for _ in $(seq 20); do
        greens=$(pixels_of "$@" "$green")
        maroons=$(pixels_of "$@" "$maroon")
        if [ "$greens" -gt 0 ] && [ "$maroons" = 0 ]; then echo green; return; fi
        if [ "$maroons" -gt 0 ] && [ "$greens" = 0 ]; then echo maroon; return; fi
        sleep 0.1
    done
    echo "mixed($greens green, $maroons maroon)"
}

# Checks that label box ($2..$5) of window $1 is maroon with the pointer away and green under it,
# waiting for the repaint; $6 names the moment.
expect_hover() {
    local window=$1 x=$2 y=$3 width=$4 height=$5 when=$6 seen
    move_to "$window" 5 5
    for _ in $(seq 30); do
        seen=$(caption_colour "$window" "$x" "$y" "$width" "$height")
        [ "$seen" = maroon ] && break
        sleep 0.1
    done
    [ "$seen" = maroon ] || fail "$when: the label is $seen with the pointer away"
    move_to "$window" $((x + width / 2)) $((y + height / 2))
    for _ in $(seq 30); do
        seen=$(caption_colour "$window" "$x" "$y" "$width" "$height")
        [ "$seen" = green ] && break
        sleep 0.1
    done
    [ "$seen" = green ] || fail "$when: the label is $seen under the pointer"
}

# Brings back minimised window $1 as the desktop's taskbar would.
restore() {
    wmctrl -i -a "$1"
    for _ in $(seq 50); do
        xprop -id "$1" _NET_WM_STATE | grep -q HIDDEN || return 0
        sleep 0.1
    done
    fail "window $1 did not come back"
}

(cd "$work" && exec "$program") &
pid=$!
intro=$(wait_window 450x479 20 | head -n1) || fail "no 450 x 479 intro window was mapped"
entry=(190 363 80 20)   # the entry label's caption
topic=(695 111 88 18)   # the browsing window's first topic label
expect_hover "$intro" "${entry[@]}" "at start"
echo "ok: the entry label follows the pointer"

press_at "$intro" 228 372 1
browsing=$(wait_window 865x682 10 | head -n1) || fail "the entry label did not show the browsing window"
expect_hover "$browsing" "${topic[@]}" "in the browsing window"

# The close hot spot hides the browsing window on the press.
press_at "$browsing" 834 23 1
wait_gone 865x682 10 || fail "the close hot spot did not hide the browsing window"
expect_hover "$intro" "${entry[@]}" "after the browsing window's close hot spot"
echo "ok: after the close hot spot"

# The browsing window's minimise hot spot, then the window back.
press_at "$intro" 228 372 1
browsing=$(wait_window 865x682 10 | head -n1) || fail "the entry label did not show the browsing window again"
press_at "$browsing" 808 24 1
wait_gone 865x682 10 || fail "the minimise hot spot did not minimise the browsing window"
restore "$browsing"
expect_hover "$browsing" "${topic[@]}" "after the browsing window's minimise hot spot"
echo "ok: after the browsing window's minimise hot spot"

# The intro window's minimise hot spot, then the window back.
press_at "$browsing" 834 23 1
wait_gone 865x682 10 || fail "the close hot spot did not hide the browsing window"
press_at "$intro" 399 18 1
wait_gone 450x479 10 || fail "the minimise hot spot did not minimise the intro window"
restore "$intro"
expect_hover "$intro" "${entry[@]}" "after the intro window's minimise hot spot"
echo "ok: after the intro window's minimise hot spot"
if [ -n "${KELVORA_SCREENSHOT:-}" ]; then import -window root "$KELVORA_SCREENSHOT"; fi
