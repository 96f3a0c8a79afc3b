#!/usr/bin/env bash
# Builds with Clang under AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs every test there (offscreen). The GCC build of scripts/build.sh stays the main one.
# UBSan's function-type check is left out: the Oracle client is a C library loaded at run time,
# whose functions carry no C++ type to check against.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer"
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLEMARK_WERROR="$werror" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build build-sanitize -j"$(nproc)"
cd build-sanitize
# Leaks are not counted (Qt keeps some memory to the end by design); any other finding stops
# the test that made it.
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)" --timeout 900
