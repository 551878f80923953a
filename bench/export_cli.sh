#!/usr/bin/env bash
# Whole-process export benchmark: korvane-cli writing CSV against the sqlite3
# shell's -csv output of the same rows, whole and filtered, in the same run.
# The table (1,000,000 x 24 by default) is the one bench/gui_grid_bench builds
# in $KORVANE_BENCH_DIR (default /tmp); run that benchmark once first.
# Usage: bench/export_cli.sh [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
cli=build/default/src/cli/korvane-cli
db="${KORVANE_BENCH_DIR:-/tmp}/korvane_grid_${rows}.db"
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
[ -f "$db" ] || { echo "no $db: run build/default/bench/gui_grid_bench first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/measure.sh
line() { printf '%-36s %8.2f s  %8.1f MiB\n' "$1" "$2" "$(echo "$3/1024" | bc -l)"; }

read -r k_s k_kb < <(measure "$cli" --db "$db" export t "$work/k.csv" --quiet)
read -r s_s s_kb < <(measure sh -c "sqlite3 -csv -header '$db' 'SELECT * FROM t' > '$work/s.csv'")
read -r kf_s kf_kb < <(measure "$cli" --db "$db" export t "$work/kf.csv" --filter cliente contiene S.L. --quiet)
read -r sf_s sf_kb < <(measure sh -c "sqlite3 -csv -header '$db' \"SELECT * FROM t WHERE CAST(cliente AS TEXT) LIKE '%S.L.%'\" > '$work/sf.csv'")
echo "table: $db ($rows rows)"
line "korvane-cli export (CSV)" "$k_s" "$k_kb"
line "sqlite3 -csv" "$s_s" "$s_kb"
printf 'ratio korvane / sqlite3: %.2f\n' "$(echo "$k_s / $s_s" | bc -l)"
line "korvane-cli export --filter" "$kf_s" "$kf_kb"
line "sqlite3 -csv with the same WHERE" "$sf_s" "$sf_kb"
printf 'ratio korvane / sqlite3, filtered: %.2f\n' "$(echo "$kf_s / $sf_s" | bc -l)"
