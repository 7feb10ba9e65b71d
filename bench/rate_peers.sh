#!/usr/bin/env bash
# Times run-session on the crude-rates and age-adjusted-trends samples of a synthetic registry of 10^7 cases (the
# whole process, from the session and database files to the written matrix) on 1 and 4 worker threads, pinned to 4
# cores, the median of 5 runs each (RUNS=n for more), and prints each time beside the peer's: DuckDB 1.5.6 on the same
# cases already in memory.
#
# The peer's figures are not measured here (DuckDB is no Debian package and is not fetched). They are scaled from a
# side-by-side measurement made elsewhere (medians of 5 alternated pairs, pinned to 4 cores, load 5), which found the
# program before its selections were tested in the count loop's batches behind DuckDB by these ratios: crude rates
# 4.6 on 1 thread and 4.8 on 4, age-adjusted trends 1.9 and 2.4. Each peer figure is that program's time on this
# machine (kBefore below, measured with this script from a build of that program) divided by its ratio. With
# BEFORE=path/to/that/run-session the script times it too, by turns with the current one, and scales from that.
#
# Usage: bench/rate_peers.sh [SAMPLES]: the folder make-samples wrote over a 10^7-case database (make-database
# --cases 10000000 --seed 5); without one, both are made in a scratch folder first (a few minutes) and removed after.
# Needs an optimised build (scripts/build; BUILD=folder for another); the goal: no figure above the peer's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD:-$root/build/release}"
run_session="$build/apps/run_session/run-session"
runs=${RUNS:-5}
cores=0-3

# The program before the change on this machine, seconds (median of 5, load given), by sample and threads.
declare -A kBefore=(
  [crude-rates/1]=1.485 [crude-rates/4]=1.224
  [age-adjusted-trends/1]=1.746 [age-adjusted-trends/4]=1.890
)
kBeforeLoad="29 on 8 cores"
declare -A kBehind=(
  [crude-rates/1]=4.6 [crude-rates/4]=4.8
  [age-adjusted-trends/1]=1.9 [age-adjusted-trends/4]=2.4
)

samples="${1:-}"
if [ -z "$samples" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/orbalux-rate-peers-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  echo "making the database of 10^7 cases and its samples in $work"
  "$build/apps/make_database/make-database" --out "$work/db" --cases 10000000 --seed 5 >/dev/null
  "$build/apps/make_samples/make-samples" "$work/samples" "$work/db" >/dev/null
  samples="$work/samples"
fi

# The seconds one run takes.
seconds() {
  local threads=$1 program=$2 session=$3 start end
  start=$(date +%s.%N)
  ORBALUX_THREADS=$threads taskset -c "$cores" "$program" "$session" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "load before: $(uptime)"
printf '%-22s %7s %10s %10s %8s %10s\n' sample threads seconds peer_s x_peer before_s
for sample in crude-rates age-adjusted-trends; do
  for threads in 1 4; do
    now=()
    before=()
    for ((i = 0; i < runs; ++i)); do
      if [ -n "${BEFORE:-}" ]; then
        before+=("$(seconds "$threads" "$BEFORE" "$samples/$sample.vi")")
      fi
      now+=("$(seconds "$threads" "$run_session" "$samples/$sample.vi")")
    done
    key="$sample/$threads"
    if [ -n "${BEFORE:-}" ]; then
      was=$(median "${before[@]}")
    else
      was=${kBefore[$key]}
    fi
    is=$(median "${now[@]}")
    awk -v s="$sample" -v t="$threads" -v is="$is" -v was="$was" -v behind="${kBehind[$key]}" 'BEGIN {
      peer = was / behind
      printf "%-22s %7d %10.3f %10.3f %8.2f %10.3f\n", s, t, is, peer, (peer > 0 ? is / peer : 0), was
    }'
  done
done
echo "load after: $(uptime)"
if [ -z "${BEFORE:-}" ]; then
  echo "peer_s: DuckDB 1.5.6 scaled, the recorded time before the change (load $kBeforeLoad) over the ratio it was behind"
else
  echo "peer_s: DuckDB 1.5.6 scaled, before_s (BEFORE timed by turns in this run) over the ratio it was behind"
fi
