#!/bin/sh
# Fails when a C++ source differs from the repo's .clang-format. The format is that of
# clang-format 14 (Debian 12's); another version formats some lines differently.
set -e
cd "$(dirname "$0")/.."
CF=clang-format-14
command -v "$CF" >/dev/null 2>&1 || CF=clang-format
if ! "$CF" --version 2>/dev/null | grep -q "version 14\."; then
    echo "check-format: clang-format 14 is needed (found: $("$CF" --version 2>/dev/null || echo none))" >&2
    exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    FILES=$(git ls-files '*.cpp' '*.h')
else
    FILES=$(find src tests tools -name '*.cpp' -o -name '*.h')
fi
# --Werror turns every formatting difference into an error naming the file and line.
if ! echo "$FILES" | xargs "$CF" --dry-run --Werror; then
    echo "check-format: run clang-format -i on the files above" >&2
    exit 1
fi
