#!/usr/bin/env bash
# What import --preview costs beyond the first pass it shares with every
# import: the whole process's wall time against the first pass's own time,
# which the preview's "Leidas ... en X s" line reports, in the same run; and
# the preview against a whole import of the same file.
# Usage: bench/preview_cli.sh [rows]   (default 1000000; build the default preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
cli=build/default/src/cli/korvane-cli
[ -x "$cli" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/measure.sh
csv=$(bench_csv "$rows")

read -r p_s p_kb < <(measure sh -c '"$1" --db "$2" import "$3" --preview > "$4"' sh \
  "$cli" "$work/p.sqlite" "$csv" "$work/preview.txt")
first=$(sed -n 's/^Leidas .* en \([0-9.]*\) s\.$/\1/p' "$work/preview.txt")
read -r k_s k_kb < <(measure "$cli" --db "$work/k.sqlite" import "$csv" --table ventas --quiet)
echo "file: $csv ($rows rows)"
printf 'import --preview            %8.2f s (first pass %.2f s; beyond it %.2f s)\n' \
  "$p_s" "$first" "$(echo "$p_s - $first" | bc -l)"
printf 'import                      %8.2f s\n' "$k_s"
printf 'ratio preview / import: %.2f\n' "$(echo "$p_s / $k_s" | bc -l)"
