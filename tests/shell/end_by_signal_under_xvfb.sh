#!/usr/bin/env bash
# The real program ended by the system instead of the reader. SIGTERM (a logout, a shutdown),
# SIGHUP and SIGINT write what was typed before the program ends by that signal. With the
# collection on a file system that has filled up, the change cannot be written, nor the
# unsaved-text file beside the collection: the text goes to the user's data folder, with no box
# (nobody is there to answer one) and a line on standard error that says where.
# Runs inside tests/support/with_xvfb.sh --wm; the full disk needs with_small_disk.sh around it
# and is skipped without.
set -euo pipefail
program=$1
collection=$2
. "$(dirname "$0")/../support/program_windows.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
# Background jobs of a script ignore SIGINT unless the script has job control.
set -m

# Starts the program in folder $1, enters the browsing window and types $2 at the end of the
# first answer. Sets pid.
start_and_type() {
    (cd "$1" && exec "$program" 2>"$work/stderr") &
    pid=$!
    local intro browsing
    intro=$(wait_window 450x479 20 | head -n1) || fail "no 450 x 479 intro window was mapped"
    press_at "$intro" 228 372 1
    browsing=$(wait_window 865x682 10 | head -n1) || fail "the entry label did not show the browsing window"
    press_at "$browsing" 300 300 1
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 20 "$2"
    # Let the keystrokes reach the program before the signal does.
    sleep 0.5
    [ -z "$(windows_sized box)" ] || fail "an error box appeared while typing"
}

# Sends signal $1 to the program and checks that it ended by that signal.
end_by() {
    kill -"$1" "$pid"
    local status=0
    wait "$pid" || status=$?
    [ "$status" = $((128 + $(kill -l "$1"))) ] || fail "status $status after SIG$1"
}

for signal in TERM HUP INT; do
    mkdir -p "$work/$signal"
    cp "$collection" "$work/$signal/kelvora.mdb"
    start_and_type "$work/$signal" " ended-by-$signal"
    end_by "$signal"
    found=$(mdb-export "$work/$signal/kelvora.mdb" kolliyat | grep -c "ended-by-$signal\"" || true)
    [ "$found" = 1 ] || fail "the text typed before SIG$signal is not in the file once ($found)"
    echo "ok: SIG$signal writes what was typed"
done

disk=${KELVORA_SMALL_DISK:-}
if [ -z "$disk" ]; then
    echo "skipped: the full disk (no small file system of its own)"
    exit 0
fi
cp "$collection" "$disk/kelvora.mdb"
start_and_type "$disk" " typed-onto-a-full-disk"
cat /dev/zero >"$disk/filler" 2>/dev/null || true
end_by TERM
rm -f "$disk/filler"
kept_unasked_in_data_folder "$disk" "typed-onto-a-full-disk" "$work/stderr"
echo "ok: on a full disk the text goes to the data folder, unasked"
