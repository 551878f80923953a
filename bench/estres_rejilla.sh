#!/usr/bin/env bash
# Long run of the data-tab stress test, built with AddressSanitizer and
# UndefinedBehaviorSanitizer: random searches, filters, scrolling and reloads
# on a large table. Usage: bench/estres_rejilla.sh [STEPS] [ROWS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/asan-gui
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
  -DKORVANE_BUILD_GUI=ON -DKORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target test_app_estres_rejilla_test
KORVANE_ESTRES_PASOS="${1:-5000}" KORVANE_ESTRES_FILAS="${2:-200000}" \
  KORVANE_ESTRES_SEMILLA="${3:-$RANDOM}" QT_QPA_PLATFORM=offscreen \
  QTEST_FUNCTION_TIMEOUT=86400000 ASAN_OPTIONS=detect_leaks=0 \
  "$build/tests/test_app_estres_rejilla_test"
