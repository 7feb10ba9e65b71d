#!/usr/bin/env bash
# Runs run-session on the frequency, crude-rates and prevalence samples of a synthetic registry of 10^7 cases (the
# whole process, from the session and database files to the printed first page) by turns with a baseline run-session
# on the same session files, on 1 and 4 worker threads pinned to 4 cores, RUNS times each (5 unless RUNS=n), and
# prints the median processor seconds (user and system) and the median peak resident memory of each, as
# child-peak-memory measures them, with the current build's over the baseline's ("x_cpu", "x_peak"). The goal:
# frequency at most 1.05 in both, the other samples at most 1. With INSTRUCTIONS=1 it also counts the instructions of
# one run of each on 1 worker thread under valgrind's callgrind ("x_instructions"), which a loaded machine does not
# blur as it blurs the processor times (prevalence takes minutes so).
#
# The baseline is run-session of commit 8fd66557, the last before every run took its database's store again (which then
# gave each record source the linked database's data file): BASELINE=path/to/run-session names one built already;
# without it the script builds that commit (BASELINE_COMMIT=... for another) in a scratch worktree first (a few minutes)
# and removes it after.
#
# Usage: bench/run_session_baseline.sh [SAMPLES]: the folder make-samples wrote over a 10^7-case database
# (make-database --cases 10000000 --seed 1); without one, both are made in a scratch folder first (a few minutes) and
# removed after. Needs an optimised build with the benchmarks (scripts/build; BUILD=folder for another).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD:-$root/build/release}"
run_session="$build/apps/run_session/run-session"
meter="$build/bench/child-peak-memory"
runs=${RUNS:-5}
cores=0-3
commit="${BASELINE_COMMIT:-8fd66557}"

work=$(mktemp -d "${TMPDIR:-/tmp}/orbalux-baseline-XXXXXX")
cleanup() {
  if [ -d "$work/baseline" ]; then
    git -C "$root" worktree remove --force "$work/baseline" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

baseline="${BASELINE:-}"
if [ -z "$baseline" ]; then
  echo "building run-session of $commit in $work/baseline"
  git -C "$root" worktree add --detach "$work/baseline" "$commit" >/dev/null 2>&1
  cmake -S "$work/baseline" -B "$work/baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBALUX_SANITIZE=OFF \
    -DORBALUX_BENCHMARKS=OFF -DORBALUX_TESTS=OFF -DORBALUX_WERROR=ON >/dev/null
  cmake --build "$work/baseline/build" --target run-session --parallel "${ORBALUX_JOBS:-$(nproc)}" >/dev/null
  baseline="$work/baseline/build/apps/run_session/run-session"
fi

samples="${1:-}"
if [ -z "$samples" ]; then
  echo "making the database of 10^7 cases and its samples in $work"
  "$build/apps/make_database/make-database" --out "$work/db" --cases 10000000 --seed 1 >/dev/null
  "$build/apps/make_samples/make-samples" "$work/samples" "$work/db" >/dev/null
  samples="$work/samples"
fi

# One run: its peak resident memory in kilobytes and its processor seconds into kilobytes and seconds.
measure() {
  local threads=$1 program=$2 session=$3
  if ! ORBALUX_THREADS=$threads taskset -c "$cores" "$meter" "$work/measured" "$program" "$session" 2>/dev/null; then
    echo "$program failed on $session" >&2
    exit 1
  fi
  { read -r kilobytes && read -r seconds; } <"$work/measured"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "load before: $(uptime)"
printf '%-20s %7s %8s %10s %7s %8s %10s %7s\n' sample threads cpu_s base_cpu_s x_cpu peak_MB base_peak_MB x_peak
kilobytes=0
seconds=0
for sample in frequency.vf crude-rates.vi prevalence.vp; do
  for threads in 1 4; do
    cpu=()
    baseCpu=()
    peak=()
    basePeak=()
    for ((i = 0; i < runs; ++i)); do
      measure "$threads" "$baseline" "$samples/$sample"
      basePeak+=("$kilobytes")
      baseCpu+=("$seconds")
      measure "$threads" "$run_session" "$samples/$sample"
      peak+=("$kilobytes")
      cpu+=("$seconds")
    done
    awk -v s="$sample" -v t="$threads" -v c="$(median "${cpu[@]}")" -v bc="$(median "${baseCpu[@]}")" \
      -v p="$(median "${peak[@]}")" -v bp="$(median "${basePeak[@]}")" 'BEGIN {
      printf "%-20s %7d %8.3f %10.3f %7.2f %8.1f %10.1f %7.2f\n", s, t, c, bc, (bc > 0 ? c / bc : 0), p / 1024,
        bp / 1024, (bp > 0 ? p / bp : 0)
    }'
  done
done
echo "load after: $(uptime)"

# The instructions one run on 1 worker thread executes.
instructions() {
  ORBALUX_THREADS=1 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" 2>&1 >/dev/null |
    awk '/refs:/ { gsub(",", "", $NF); print $NF }'
}

if [ "${INSTRUCTIONS:-0}" = 1 ]; then
  printf '%-20s %16s %16s %14s\n' sample instructions base_instructions x_instructions
  for sample in frequency.vf crude-rates.vi prevalence.vp; do
    awk -v s="$sample" -v i="$(instructions "$run_session" "$samples/$sample")" \
      -v b="$(instructions "$baseline" "$samples/$sample")" 'BEGIN {
      printf "%-20s %16.0f %16.0f %14.3f\n", s, i, b, (b > 0 ? i / b : 0)
    }'
  done
fi
