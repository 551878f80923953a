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
