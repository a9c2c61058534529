#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what .clang-format makes of it: the files
# git tracks, or, outside a git checkout (a source tarball, a machine without git), every .cpp and
# .h below the top folder but the build trees and installed node modules.
# Fix with: scripts/check-format.sh --list | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
sources() {
    if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z '*.cpp' '*.h'
    else
        find . \( -path ./build -o -path ./tools/oracles/node_modules -o -path ./.git \) -prune \
            -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
}
if [ "${1:-}" = --list ]; then sources; exit 0; fi
sources | xargs -0 clang-format --dry-run -Werror
