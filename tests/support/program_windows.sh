# Shell functions for driving the real program under tests/support/with_xvfb.sh --wm: finding
# its windows, pressing at a point of a window, reading a colour off the screen. Source it.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every window of the program carries the application title, so windows are told apart by
# their size: the intro window is 450 x 479, the browsing window 865 x 682, and an error box
# is any other visible window titled "Morvandel".
windows_sized() {
    local want=$1 id size
    for id in $(xdotool search --onlyvisible --name '^Morvandel' 2>/dev/null); do
        size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
        # A window that went while it was looked at is none.
        [ -n "$size" ] || continue
        case "$want" in
            box) if [ "$size" != 450x479 ] && [ "$size" != 865x682 ]; then echo "$id"; fi ;;
            *) if [ "$size" = "$want" ]; then echo "$id"; fi ;;
        esac
    done
    return 0
}

# Prints the ids of visible windows of one kind, waiting up to $2 seconds for one.
wait_window() {
    local kind=$1 seconds=$2 ids
    for _ in $(seq $((seconds * 10))); do
        ids=$(windows_sized "$kind")
        if [ -n "$ids" ]; then echo "$ids"; return 0; fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds until no visible window of kind $1 is left.
wait_gone() {
    for _ in $(seq $(($2 * 10))); do
        [ -z "$(windows_sized "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

# Moves the pointer to ($2, $3) in the client area of window $1.
move_to() {
    local window=$1 x=$2 y=$3 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + x)) $((Y + y))
}

# Presses mouse button $4 at ($2, $3) in the client area of window $1.
press_at() {
    move_to "$1" "$2" "$3"
    xdotool click "$4"
}

# Counts the pixels of colour $6 (#rrggbb) in the $4 x $5 box at ($2, $3) of window $1.
pixels_of() {
    local window=$1 x=$2 y=$3 width=$4 height=$5 colour=$6 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${width}x${height}+$((X + x))+$((Y + y))" -depth 8 txt:- 2>/dev/null |
        grep -ci "$colour" || true
}

# After the program ended with text $2 typed into a collection on the full disk $1: checks that
# the text is in exactly one unsaved-text file in the user's data folder ($XDG_DATA_HOME) and in
# no file on that disk, and prints that file's path.
kept_once_in_data_folder() {
    local disk=$1 text=$2 kept
    [ -z "$(ls "$disk" | grep unsaved || true)" ] || fail "an unsaved-text file was left on the full disk"
    kept=$(ls "$XDG_DATA_HOME"/kelvora/kelvora-unsaved-*.txt 2>/dev/null || true)
    [ "$(printf '%s\n' "$kept" | grep -c . || true)" = 1 ] || fail "no single unsaved-text file in the data folder: $kept"
    grep -q -- "$text" "$kept" || fail "the kept file lacks the typed text: $(cat "$kept")"
    echo "$kept"
}

# The same for an end nobody could answer a box at: the kept file says why, the program's
# standard error ($3) says where it went, and the collection does not hold the text.
kept_unasked_in_data_folder() {
    local disk=$1 text=$2 stderr=$3 kept found
    kept=$(kept_once_in_data_folder "$disk" "$text") || exit 1
    grep -q "No space left on device" "$kept" || fail "the kept file does not say why: $(cat "$kept")"
    grep -q "kept in $kept" "$stderr" || fail "standard error does not say where: $(cat "$stderr")"
    found=$(mdb-export "$disk/kelvora.mdb" kolliyat | grep -c -- "$text" || true)
    [ "$found" = 0 ] || fail "the collection on the full disk holds the text"
}
