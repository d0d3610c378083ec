#!/bin/sh
# Fails when a file of src/ includes a header of a folder above its own. The folders,
# lowest first: common, link, protocol, templates, mainwin, app.
cd "$(dirname "$0")/.." || exit 1
rank() {
    case "$1" in
    common) echo 0 ;; link) echo 1 ;; protocol) echo 2 ;; templates) echo 3 ;;
    mainwin) echo 4 ;; app) echo 5 ;; *) echo 9 ;;
    esac
}
bad=0
for f in $(git ls-files 'src/*.cpp' 'src/*.h'); do
    own=$(rank "$(echo "$f" | cut -d/ -f2)")
    for dir in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$f" | sort -u); do
        if [ "$(rank "$dir")" -gt "$own" ]; then
            echo "upward include: $f includes $dir/"
            bad=1
        fi
    done
done
exit $bad
