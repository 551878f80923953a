#!/usr/bin/env bash
# Whole-process export benchmark for every format: korvane-cli streaming the
# rows of the table (1,000,000 x 24 by default) into each format, against a
# korvane-cli that writes each format from the whole table held in memory
# (a build of a commit before streaming, given as $KORVANE_TABLE_CLI), in the
# same run; CSV also against the sqlite3 shell's -csv output. Prints time and
# peak RSS of each and the ratios streamed / table path.
# The table is the one bench/gui_grid_bench builds in $KORVANE_BENCH_DIR
# (default /tmp); run that benchmark once first. The .xls format holds at
# most 65,536 rows, so it exports the first 65,535; Access goes through the
# SQLite ODBC driver (libsqliteodbc) standing in for the Access one, with
# the first $KORVANE_ACCESS_ROWS rows (default 100,000: one INSERT a row).
# Usage: [KORVANE_TABLE_CLI=old/korvane-cli] bench/export_formats_cli.sh [rows [format...]]
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
shift || true
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(csv xlsx xls dbf xml html sql pdf accdb)
cli=build/default/src/cli/korvane-cli
db="${KORVANE_BENCH_DIR:-/tmp}/korvane_grid_${rows}.db"
accessRows="${KORVANE_ACCESS_ROWS:-100000}"
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
[ -f "$db" ] || { echo "no $db: run build/default/bench/gui_grid_bench first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each program runs from a folder of its own: its settings (the Access
# driver) and its logs stay there.
install_cli() {
  mkdir -p "$work/$1"
  cp "$2" "$work/$1/korvane-cli"
  printf '[General]\nDriverAccess=SQLite3\n' >"$work/$1/korvane.ini"
  echo "$work/$1/korvane-cli"
}
streamed=$(install_cli streamed "$cli")
table=""
[ -n "${KORVANE_TABLE_CLI:-}" ] && table=$(install_cli table "$KORVANE_TABLE_CLI")

. bench/measure.sh
mib() { echo "$1/1024" | bc -l; }

# Exports the rows of format $2 with program $1 into $3; prints "seconds peak_kib".
export_with() {
  local program=$1 format=$2 out=$3
  local source=()
  case "$format" in
    xls) source=(--sql "SELECT * FROM t LIMIT 65535") ;;
    accdb) source=(--sql "SELECT * FROM t LIMIT $accessRows")
      rm -f "$out"; sqlite3 "$out" "CREATE TABLE previa (x)" ;;
  esac
  measure "$program" --db "$db" export t "$out" "${source[@]}" --quiet
}

echo "table: $db ($rows rows)"
printf '%-6s %10s %11s %10s %11s %8s %8s\n' format "stream s" "stream MiB" "table s" "table MiB" "time x" "RSS x"
for format in "${formats[@]}"; do
  if [ "$format" = accdb ] && ! odbcinst -q -d 2>/dev/null | grep -qx '\[SQLite3\]'; then
    echo "accdb: skipped (libsqliteodbc is not installed)"
    continue
  fi
  read -r s_s s_kb < <(export_with "$streamed" "$format" "$work/s.$format")
  if [ -n "$table" ]; then
    read -r t_s t_kb < <(export_with "$table" "$format" "$work/t.$format")
    printf '%-6s %10.2f %11.1f %10.2f %11.1f %8.2f %8.3f\n' "$format" "$s_s" "$(mib "$s_kb")" \
      "$t_s" "$(mib "$t_kb")" "$(echo "$s_s / $t_s" | bc -l)" "$(echo "$s_kb / $t_kb" | bc -l)"
  else
    printf '%-6s %10.2f %11.1f\n' "$format" "$s_s" "$(mib "$s_kb")"
  fi
  rm -f "$work/s.$format" "$work/t.$format"
  if [ "$format" = csv ]; then
    read -r q_s q_kb < <(measure sh -c "sqlite3 -csv -header '$db' 'SELECT * FROM t' > '$work/q.csv'")
    printf '%-6s %10s %11s %10.2f %11.1f %8.2f %8.3f   (peer: sqlite3 -csv)\n' csv "" "" "$q_s" \
      "$(mib "$q_kb")" "$(echo "$s_s / $q_s" | bc -l)" "$(echo "$s_kb / $q_kb" | bc -l)"
    rm -f "$work/q.csv"
  fi
done
