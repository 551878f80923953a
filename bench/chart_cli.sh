#!/usr/bin/env bash
# Whole-process chart benchmark: `korvane-cli chart` against the sqlite3 shell
# running the same grouping (SELECT x, SUM(a), SUM(b) FROM t GROUP BY x) on
# the same generated database in the same run; best of three runs each.
# Usage: bench/chart_cli.sh [rows]   (default 1000000, 1000 categories; build the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
cli=build/default/src/cli/korvane-cli
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/chart.sqlite"
sqlite3 "$db" "CREATE TABLE t (x VARCHAR(30), a DOUBLE, b INTEGER);
  WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n WHERE r + 1 < $rows)
  INSERT INTO t SELECT 'Cliente ' || (r * 7919 % 1000) || ' de la zona ' || (r * 7919 % 1000 % 7),
                       (r % 10007) * 0.25, r % 1000 FROM n;"

# Best wall-clock seconds of three runs.
best() {
  local b=""
  for _ in 1 2 3; do
    /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local s; s=$(tail -1 "$work/t")
    if [ -z "$b" ] || awk "BEGIN{exit !($s < $b)}"; then b=$s; fi
  done
  echo "$b"
}
k=$(best "$cli" --db "$db" --quiet chart t --x x --y a --y b --max 0)
s=$(best sqlite3 "$db" "SELECT x, SUM(a), SUM(b) FROM t GROUP BY x")
echo "rows: $rows, 1000 categories, two value fields"
printf 'korvane-cli chart          %6.2f s\n' "$k"
printf 'sqlite3 GROUP BY           %6.2f s\n' "$s"
printf 'ratio korvane / sqlite3:   %6.2f\n' "$(echo "$k / $s" | bc -l)"
