#!/usr/bin/env bash
# Takes the screenshot the AppStream metadata shows: the browsing window of the real program on
# a private X server, saved as browsing-window.png beside this script.
# Usage: packaging/screenshots/take.sh PROGRAM COLLECTION   (e.g. build/release/shell/kelvora
#        build/release/kelvora.mdb); needs Xvfb, openbox, xdotool and ImageMagick's import.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KELVORA_SCREENSHOT_INNER:-}" ]; then
    KELVORA_SCREENSHOT_INNER=1 exec "$here/../../tests/support/with_xvfb.sh" --wm "$0" "$@"
fi
program=$(readlink -f "$1")
collection=$(readlink -f "$2")
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

sized() {
    for id in $(xdotool search --onlyvisible --name '^Morvandel' 2>/dev/null); do
        [ "$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')" = "$1" ] && echo "$id"
    done
    return 0
}
wait_for() {
    for _ in $(seq 100); do id=$(sized "$1" | head -n1); [ -n "$id" ] && { echo "$id"; return; }; sleep 0.1; done
    echo "no $1 window" >&2; exit 1
}

cp "$collection" "$work/kelvora.mdb"
(cd "$work" && exec "$program") &
pid=$!
intro=$(wait_for 450x479)
eval "$(xdotool getwindowgeometry --shell "$intro")"
xdotool mousemove --sync $((X + 228)) $((Y + 372)) click 1   # the entry label
browsing=$(wait_for 865x682)
xdotool mousemove 0 0
sleep 1   # let the window finish painting before it is read back
import -window "$browsing" "$here/browsing-window.png"
echo "saved $here/browsing-window.png"
