# Sourced by the whole-process benchmarks: measure runs a command under
# /usr/bin/time -v and prints "seconds peak_kib" (wall clock, peak RSS).
# The caller's $work is a scratch folder for time's report.
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  local wall peak
  wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
  peak=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{print $NF}')
  echo "$(echo "$wall" | awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }') $peak"
}

# The generated sales file of rows rows (bench/gen_data.py), made once into
# $KORVANE_BENCH_DATA (default build/bench-data): prints its path.
bench_csv() {
  local rows=$1 data="${KORVANE_BENCH_DATA:-build/bench-data}"
  mkdir -p "$data"
  local csv="$data/ventas_${rows}.csv"
  if [ ! -f "$csv" ]; then
    /usr/bin/python3 bench/gen_data.py "$data/gen" --rows "$rows" >/dev/null
    mv "$(ls -S "$data"/gen/ventas_*.csv | head -1)" "$csv"
    rm -rf "$data/gen"
  fi
  echo "$csv"
}
