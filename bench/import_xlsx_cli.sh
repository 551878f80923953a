#!/usr/bin/env bash
# Whole-process .xlsx import benchmark: korvane-cli against openpyxl's
# read-only mode iterating every cell value, on the same workbook in the same
# run (100,000 rows x 12 columns of mixed kinds unless told).
# Usage: bench/import_xlsx_cli.sh [rows]   (build the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-100000}"
cli=build/default/src/cli/korvane-cli
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
data=build/bench-data
mkdir -p "$data"
xlsx="$data/libro_${rows}.xlsx"
if [ ! -f "$xlsx" ]; then
  /usr/bin/python3 - "$xlsx" "$rows" <<'PY'
import datetime, sys, openpyxl
path, rows = sys.argv[1], int(sys.argv[2])
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Datos")
ws.append(["Id", "Cliente", "Importe", "Fecha", "Activo", "Ciudad", "Grande", "Hora",
           "Saldo", "Texto", "Momento", "Notas"])
base = datetime.datetime(2023, 12, 31, 23, 0, 0)
for r in range(rows):
    ws.append([r, "Cliente %d" % r, r + 0.25, datetime.date(2024, 1 + r % 9, 10 + r % 10),
               r % 2 == 1, "Madrid" if r % 5 else None, 90071992547000 + r,
               datetime.time(r % 10, 30, 15), -r - 0.5, "Texto con <marcas> & año %d" % r,
               base + datetime.timedelta(minutes=r % 50), "Primera línea\nsegunda %d" % r])
wb.save(path)
PY
fi
size=$(stat -c %s "$xlsx")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

cat > "$work/op.py" <<'PY'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for row in wb.active.iter_rows(values_only=True):
    n += len(row)
print(n)
PY
read -r k_s k_kb < <(measure "$cli" --db "$work/k.sqlite" import "$xlsx" --table libro --quiet)
read -r o_s o_kb < <(measure /usr/bin/python3 "$work/op.py" "$xlsx")
line() { printf '%-28s %8.2f s  %8.1f MiB\n' "$1" "$2" "$(echo "$3/1024" | bc -l)"; }
echo "file: $xlsx ($rows rows, $((size / 1048576)) MiB)"
line "korvane-cli import" "$k_s" "$k_kb"
line "openpyxl read-only" "$o_s" "$o_kb"
printf 'time korvane / openpyxl: %.3f   peak RSS korvane / openpyxl: %.2f\n' \
  "$(echo "$k_s / $o_s" | bc -l)" "$(echo "$k_kb / $o_kb" | bc -l)"
