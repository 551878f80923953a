#!/usr/bin/env bash
# Whole-process PDF import benchmark: korvane-cli importing a table PDF
# against pdftotext -bbox (poppler's own word boxes, written out) on the same
# file in the same run; and the import's peak memory on a file of a quarter
# of the pages, which should be about the same.
# Usage: bench/import_pdf_cli.sh [pages]   (default 100; build the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
pages="${1:-100}"
cli=build/default/src/cli/korvane-cli
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

# Our own exporter lays 37 rows on a landscape page, 12 columns wide.
make_pdf() {
  local rows=$(($1 * 37)) out="$2"
  /usr/bin/python3 - "$rows" > "$work/t.csv" <<'PY'
import sys
print("Id;Cliente;Ciudad;Fecha;Importe;Saldo;Referencia;Activo;Unidades;Estado;Alta;Nota")
for r in range(int(sys.argv[1])):
    print(f"{r};Cliente {r};{'Logroño' if r % 3 else 'Cádiz'};2024-0{r % 9 + 1}-1{r % 10};"
          f"{r % 1000},{r % 100};-{r % 77},5;Pedido {r};{r % 2};{r * 7 % 10000};"
          f"{'pendiente' if r % 5 else 'servido'};2024-03-1{r % 10} 10:2{r % 10}:00;"
          f"{'' if r % 4 else 'nota'}")
PY
  "$cli" --db "$work/src.sqlite" import "$work/t.csv" --table t --mode replace --quiet
  "$cli" --db "$work/src.sqlite" export t "$out" --quiet
}
make_pdf "$pages" "$work/big.pdf" 2>/dev/null
make_pdf "$((pages / 4))" "$work/small.pdf" 2>/dev/null

best() {  # best wall time of three runs, and the peak of the last
  local s kb b=999999
  for _ in 1 2 3; do
    read -r s kb < <(measure "$@")
    b=$(echo "if ($s < $b) $s else $b" | bc -l)
  done
  echo "$b $kb"
}
read -r k_s k_kb < <(best "$cli" --db "$work/k.sqlite" import "$work/big.pdf" --table v --mode replace --quiet)
read -r p_s p_kb < <(best pdftotext -bbox "$work/big.pdf" "$work/words.html")
read -r q_s q_kb < <(best "$cli" --db "$work/q.sqlite" import "$work/small.pdf" --table v --mode replace --quiet)
line() { printf '%-34s %8.2f s  %8.1f MiB\n' "$1" "$2" "$(echo "$3/1024" | bc -l)"; }
echo "file: $pages pages, $(($(stat -c %s "$work/big.pdf") / 1024)) KiB"
line "korvane-cli import ($pages pages)" "$k_s" "$k_kb"
line "pdftotext -bbox ($pages pages)" "$p_s" "$p_kb"
line "korvane-cli import ($((pages / 4)) pages)" "$q_s" "$q_kb"
printf 'ratio korvane / pdftotext: %.2f\n' "$(echo "$k_s / $p_s" | bc -l)"
printf 'peak memory %d pages / %d pages: %.2f\n' "$pages" "$((pages / 4))" "$(echo "$k_kb / $q_kb" | bc -l)"
