#!/usr/bin/env bash
# Whole-process JSON Lines benchmark, both ways, in the same run:
#   import: korvane-cli against pandas read_json(lines=True) + to_sql;
#   export: korvane-cli writing .jsonl against `sqlite3 -json` of the same rows
#   (a list of objects; its one-object-a-line shape differs only in brackets).
# The file is the generated sales data (bench/gen_data.py) written as JSON
# Lines by pandas. DuckDB, another usual peer, is no Debian package.
# Usage: bench/json_cli.sh [rows]   (default 1000000; build the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
cli=build/default/src/cli/korvane-cli
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
data="${KORVANE_BENCH_DATA:-build/bench-data}"  # big files: point it at a roomy folder
mkdir -p "$data"
jsonl="$data/ventas_${rows}.jsonl"
if [ ! -f "$jsonl" ]; then
  /usr/bin/python3 bench/gen_data.py "$data/gen" --rows "$rows" >/dev/null
  csv=$(ls -S "$data"/gen/ventas_*.csv | head -1)
  /usr/bin/python3 - "$csv" "$jsonl" <<'PY'
import sys, pandas as pd
df = pd.read_csv(sys.argv[1], sep=';', decimal=',', encoding='utf-8-sig', dtype={'codigo': str})
df.to_json(sys.argv[2], orient='records', lines=True, force_ascii=False)
PY
  rm -rf "$data/gen"
fi
size=$(stat -L -c %s "$jsonl")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/measure.sh
line() { printf '%-36s %8.2f s  %8.1f MiB\n' "$1" "$2" "$(echo "$3/1024" | bc -l)"; }
echo "file: $jsonl ($rows rows, $((size / 1048576)) MiB)"

read -r k_s k_kb < <(measure "$cli" --db "$work/k.sqlite" import "$jsonl" --table ventas --quiet)
line "korvane-cli import" "$k_s" "$k_kb"
if /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
  cat > "$work/pd.py" <<'PY'
import sqlite3, sys, pandas as pd
df = pd.read_json(sys.argv[1], lines=True)
con = sqlite3.connect(sys.argv[2])
df.to_sql('ventas', con, index=False, chunksize=2000)
con.commit()
PY
  read -r p_s p_kb < <(measure /usr/bin/python3 "$work/pd.py" "$jsonl" "$work/p.sqlite")
  line "pandas read_json + to_sql" "$p_s" "$p_kb"
  printf 'import: pandas / korvane: %.2f (target at least 3)\n' "$(echo "$p_s / $k_s" | bc -l)"
fi

# DuckDB reading the same file into a database file of its own, through its
# Node.js binding from the npm registry (npm install @duckdb/node-api in the
# folder $KORVANE_DUCKDB_NODE names); skipped without it.
duck="${KORVANE_DUCKDB_NODE:-}"
if [ -n "$duck" ] && [ -d "$duck/node_modules/@duckdb/node-api" ] && command -v node >/dev/null; then
  cat > "$duck/read_json.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [file, db] = process.argv.slice(2);
const instance = await DuckDBInstance.create(db);
const con = await instance.connect();
await con.run(`CREATE TABLE ventas AS SELECT * FROM read_json('${file}', format = 'newline_delimited')`);
JS
  rm -f "$work/d.duckdb"
  read -r d_s d_kb < <(measure node "$duck/read_json.mjs" "$(realpath "$jsonl")" "$work/d.duckdb")
  line "DuckDB read_json into its file" "$d_s" "$d_kb"
  printf 'import: korvane / DuckDB: %.2f (target at most 1.5)\n' "$(echo "$k_s / $d_s" | bc -l)"
fi

read -r e_s e_kb < <(measure "$cli" --db "$work/k.sqlite" export ventas "$work/k.jsonl" --quiet)
read -r s_s s_kb < <(measure sh -c "sqlite3 -json '$work/k.sqlite' 'SELECT * FROM ventas' > '$work/s.json'")
line "korvane-cli export .jsonl" "$e_s" "$e_kb"
line "sqlite3 -json" "$s_s" "$s_kb"
printf 'export: korvane / sqlite3: %.2f (target at most 1.2)\n' "$(echo "$e_s / $s_s" | bc -l)"
