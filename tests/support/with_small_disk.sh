#!/usr/bin/env bash
# Runs a command with a small file system of its own: a tmpfs of $KELVORA_SMALL_DISK_SIZE
# (default 2m) mounted in a private mount namespace and named in KELVORA_SMALL_DISK; with
# --tmpdir it is the temporary folder (TMPDIR) too. Nothing outside the command sees it. Where
# no namespace can be made the command runs without it (KELVORA_SMALL_DISK unset) and skips
# what needs it.
# Usage: with_small_disk.sh [--tmpdir] COMMAND [ARGS...]
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then
    shift
    tmpdir=0
    if [ "${1:-}" = "--tmpdir" ]; then tmpdir=1; shift; fi
    disk=$(mktemp -d)
    mount -t tmpfs -o "size=${KELVORA_SMALL_DISK_SIZE:-2m}" kelvora-small-disk "$disk"
    export KELVORA_SMALL_DISK=$disk
    if [ "$tmpdir" = 1 ]; then export TMPDIR=$disk; fi
    status=0
    "$@" || status=$?
    umount "$disk" && rmdir "$disk"
    exit "$status"
fi
if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "with_small_disk.sh: no private mount namespace here: no small disk" >&2
    [ "${1:-}" = "--tmpdir" ] && shift
    exec "$@"
fi
exec unshare --user --map-root-user --mount "$0" --inside "$@"
