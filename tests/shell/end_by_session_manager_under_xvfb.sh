#!/usr/bin/env bash
# The real program in a desktop session that a real X session manager (xsm) ends. xsm starts the
# program, as a session manager starts the session's programs, and ends the session in two ways:
#  - on SIGTERM, with a save of the session's state alone and no interaction (the program hears
#    nothing of it), then the word to die;
#  - from its own window (Shutdown, With Checkpoint, its defaults: save type Both, interaction
#    Any), with a request to commit what the program holds, then the word to die.
# What was typed is in the file afterwards, with no box on the way. With the collection on a
# file system that has filled up: after SIGTERM the text goes to the user's data folder with no
# box (nobody is there to answer one) and a line on standard error that says where; from xsm's
# window the program may ask, and does, and the text is kept once.
# Runs inside tests/support/with_xvfb.sh --wm; the full disk needs with_small_disk.sh around it
# and is skipped without.
set -euo pipefail
program=$(realpath "$1")
collection=$2
. "$(dirname "$0")/../support/program_windows.sh"
for tool in xsm iceauth; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (apt-get install x11-session-utils x11-xserver-utils)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data

# Starts a session whose one program runs in folder $1, enters the browsing window and types $2
# at the end of the first answer. Sets xsm (the session manager) and pid (the program).
session_and_type() {
    local intro browsing attempt
    # Once in some twenty runs here the program's window did not show within 30 s of
    # xsm's start; what was seen is printed, and a new session is started once more.
    for attempt in 1 2; do
        # The session manager keeps its sessions and the ICE authority in the home folder: a new
        # one for each session, so that nothing of a session ended early stands in the way.
        export HOME=$work/home-$RANDOM
        mkdir -p "$HOME"
        printf '#!/bin/sh\necho $$ >"%s"\ncd "%s" && exec "%s" 2>"%s"\n' "$HOME/pid" "$1" \
            "$program" "$work/stderr" >"$HOME/start"
        chmod +x "$HOME/start"
        echo "$HOME/start" >"$HOME/.xsmstartup"
        # Line-buffered, so that its log can be read while the session runs.
        stdbuf -oL xsm -verbose >"$work/xsm.log" 2>&1 &
        xsm=$!
        intro=$(wait_window 450x479 30 | head -n1) && break
        echo "no 450 x 479 intro window was mapped (attempt $attempt); xsm said: $(cat "$work/xsm.log"); the program: $(cat "$work/stderr" 2>/dev/null)" >&2
        kill "$xsm" 2>/dev/null || true
        wait "$xsm" 2>/dev/null || true
        # A program that xsm started late goes too.
        [ ! -s "$HOME/pid" ] || kill "$(cat "$HOME/pid")" 2>/dev/null || true
        [ "$attempt" = 1 ] || fail "no 450 x 479 intro window was mapped"
    done
    pid=$(xdotool getwindowpid "$intro")
    tr '\0' '\n' <"/proc/$pid/environ" | grep -q '^SESSION_MANAGER=' ||
        fail "the program was not started by the session manager"
    # The program joined the session: it has answered the save xsm sends every new client.
    for _ in $(seq 100); do
        grep -q 'received SAVE YOURSELF DONE' "$work/xsm.log" 2>/dev/null && break
        sleep 0.1
    done
    grep -q 'received SAVE YOURSELF DONE' "$work/xsm.log" ||
        fail "the program did not join the session: $(cat "$work/xsm.log")"
    press_at "$intro" 228 372 1
    browsing=$(wait_window 865x682 10 | head -n1) || fail "the entry label did not show the browsing window"
    press_at "$browsing" 300 300 1
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 20 "$2"
    # Let the keystrokes reach the program before the end of the session does.
    sleep 0.5
    [ -z "$(windows_sized box)" ] || fail "an error box appeared while typing"
}

# Asks xsm for a shutdown from its window, as a user does: the Shutdown menu, With Checkpoint,
# a name for the session, and the dialog's own Shutdown button, the other choices left as xsm
# offers them. The places are those of xsm's widgets on this display.
shutdown_from_xsm() {
    local main dialog X Y WIDTH HEIGHT SCREEN WINDOW
    main=$(xdotool search --name '^xsm: ' | head -n1)
    [ -n "$main" ] || fail "xsm shows no window"
    xdotool windowactivate --sync "$main"
    move_to "$main" 141 26
    xdotool mousedown 1
    sleep 0.3
    move_to "$main" 141 56
    sleep 0.3
    xdotool mouseup 1
    for _ in $(seq 100); do
        dialog=$(xdotool search --onlyvisible --name '^Shutdown$' | head -n1)
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "xsm's Shutdown dialog did not open"
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove --sync $((X + 172)) $((Y - 5))
    xdotool type session
    xdotool mousemove --sync $((X + 47)) $((Y + 115))
    xdotool click 1
}

# Waits for a box other than the one with id $1 (none: any box) and prints its id.
wait_box() {
    local id
    for _ in $(seq 300); do
        for id in $(windows_sized box); do
            [ "$id" != "${1:-}" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Ends the session through the session manager ($1: term or window) and waits for the program
# and xsm to end.
end_session() {
    if [ "$1" = term ]; then kill -TERM "$xsm"; else shutdown_from_xsm; fi
    wait_end
}

# Waits for the program and xsm to end; no box may show meanwhile.
wait_end() {
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        [ -z "$(windows_sized box)" ] || fail "a box appeared as the session ended"
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end with the session"
    wait "$xsm" || fail "xsm failed: $(cat "$work/xsm.log")"
    grep -q 'sent DIE' "$work/xsm.log" || fail "xsm did not tell the program to die"
}

for way in term window; do
    mkdir -p "$work/$way"
    cp "$collection" "$work/$way/kelvora.mdb"
    session_and_type "$work/$way" " ended-with-the-session-$way"
    end_session "$way"
    found=$(mdb-export "$work/$way/kelvora.mdb" kolliyat | grep -c "ended-with-the-session-$way\"" || true)
    [ "$found" = 1 ] || fail "the text typed before the session ended ($way) is not in the file once ($found)"
    [ -z "$(ls "$work/$way" | grep unsaved || true)" ] || fail "an unsaved-text file was left ($way)"
    echo "ok: the end of the session ($way) writes what was typed"
done
grep -q 'Save Type = Both, Shutdown = True, Interact Style = Any' "$work/xsm.log" ||
    fail "xsm's window did not ask for a save of both kinds: $(cat "$work/xsm.log")"

disk=${KELVORA_SMALL_DISK:-}
if [ -z "$disk" ]; then
    echo "skipped: the full disk (no small file system of its own)"
    exit 0
fi
cp "$collection" "$disk/kelvora.mdb"
session_and_type "$disk" " typed-onto-a-full-disk"
cat /dev/zero >"$disk/filler" 2>/dev/null || true
end_session term
rm -f "$disk/filler"
kept_unasked_in_data_folder "$disk" "typed-onto-a-full-disk" "$work/stderr"
echo "ok: on a full disk the text goes to the data folder, unasked"

# From xsm's window the program may ask: it does, Yes keeps the text (in the data folder, and a
# second box says so), and the end that follows keeps nothing twice.
rm -rf "$XDG_DATA_HOME"
cp "$collection" "$disk/kelvora.mdb"
session_and_type "$disk" " asked-at-the-end"
cat /dev/zero >"$disk/filler" 2>/dev/null || true
shutdown_from_xsm
asking=$(wait_box) || fail "the program did not ask"
xdotool windowactivate --sync "$asking"
xdotool key y
told=$(wait_box "$asking") || fail "no box said where the text went"
xdotool windowactivate --sync "$told"
xdotool key Return
wait_end
rm -f "$disk/filler"
grep -q 'INTERACT REQUEST' "$work/xsm.log" || fail "the program did not ask xsm to interact"
kept_once_in_data_folder "$disk" "asked-at-the-end" >/dev/null
echo "ok: asked at the end of the session, the text is kept once"
