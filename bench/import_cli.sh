#!/usr/bin/env bash
# Whole-process import benchmark: korvane-cli against the sqlite3 shell's
# .import (no type inference) and, when Debian's pandas is installed,
# read_csv + to_sql, on the same generated file in the same run.
# Usage: bench/import_cli.sh [rows]   (default 1000000; build the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
cli=build/default/src/cli/korvane-cli
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
. bench/measure.sh
csv=$(bench_csv "$rows")
size=$(stat -c %s "$csv")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -r k_s k_kb < <(measure "$cli" --db "$work/k.sqlite" import "$csv" --table ventas --quiet)
# The shell's import needs the separator and skips no BOM: it is the raw peer.
read -r s_s s_kb < <(measure sqlite3 "$work/s.sqlite" -cmd ".mode csv" -cmd ".separator ;" ".import $csv ventas")
line() { printf '%-28s %8.2f s  %8.1f MiB  (%.2f x file)\n' "$1" "$2" "$(echo "$3/1024" | bc -l)" "$(echo "$3*1024/$size" | bc -l)"; }
echo "file: $csv ($rows rows, $((size / 1048576)) MiB)"
line "korvane-cli import" "$k_s" "$k_kb"
line "sqlite3 .import" "$s_s" "$s_kb"
printf 'ratio korvane / sqlite3: %.2f\n' "$(echo "$k_s / $s_s" | bc -l)"
if /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
  cat > "$work/pd.py" <<PY
import sqlite3, sys, pandas as pd
df = pd.read_csv(sys.argv[1], sep=';', decimal=',', encoding='utf-8-sig')
con = sqlite3.connect(sys.argv[2])
df.to_sql('ventas', con, index=False, chunksize=2000)
con.commit()
PY
  read -r p_s p_kb < <(measure /usr/bin/python3 "$work/pd.py" "$csv" "$work/p.sqlite")
  line "pandas read_csv + to_sql" "$p_s" "$p_kb"
  printf 'ratio korvane / pandas: %.2f\n' "$(echo "$k_s / $p_s" | bc -l)"
fi
