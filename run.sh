#!/bin/sh
# Installs what is missing, builds the tool into build/ and starts it.
# ./run.sh --simulate also starts the simulated unit and prints the one port path to
# type into the connect dialog.
set -e
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ "$1" = "--simulate" ]; then
    LINK="$(pwd)/build/simunit.port"
    rm -f "$LINK"
    # The unit prints its pseudo-terminal; the path to type is the link below.
    ./build/simunit --demo --link "$LINK" >/dev/null &
    SIM=$!
    trap 'kill $SIM 2>/dev/null' EXIT INT TERM
    i=0
    while [ ! -e "$LINK" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    echo "Simulated unit running. In the connect dialog, type this port: $LINK"
    ./build/ovra
else
    exec ./build/ovra
fi
