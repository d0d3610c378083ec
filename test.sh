#!/bin/sh
# Installs what is missing, checks the include directions and the formatting, builds
# the tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-tests/ (a
# compiler warning fails the build) and runs them all headless.
set -e
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/check-layers.sh
./scripts/check-format.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DOVRA_BUILD_TESTS=ON -DOVRA_SANITIZE=ON -DOVRA_WERROR=ON >/dev/null
cmake --build build-tests
cd build-tests
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$(nproc)"
