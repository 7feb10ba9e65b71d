#!/usr/bin/env bash
# Times run-session on relative survival life tables of a 10^6-case synthetic registry (the survival-relative sample:
# 6 cohorts by stage and sex, 10 annual intervals, Ederer II expected survival, a special interval and Z tests)
# against R's survfit(Surv(t, d) ~ group) on the same cases read from the generator's CSV copies
# (survfit_comparison.R), in the same run. Needs an optimised build (scripts/build); without R it says so and stops.
# The goal: run-session faster than survfit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
if ! command -v Rscript >/dev/null 2>&1; then
  echo "survfit_comparison: R is not installed (Debian: r-base-core r-cran-survival); nothing timed"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orbalux-survfit-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/apps/make_database/make-database" --out "$work/db" --cases 1000000 --seed 1 --csv >/dev/null 2>&1
"$build/apps/make_samples/make-samples" "$work/samples" "$work/db" >/dev/null 2>&1
start=$(date +%s.%N)
"$build/apps/run_session/run-session" "$work/samples/survival-relative.vs" >/dev/null 2>&1
end=$(date +%s.%N)
run_session=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
survfit=$(Rscript "$root/bench/survfit_comparison.R" "$work/db")
printf 'run-session (relative survival, from the database)  %.3f s\n' "$run_session"
echo "$survfit"
echo "$survfit" | awk -v r="$run_session" '
  /^survfit with reading/ { printf "run-session over survfit with its reading: %.2f\n", r / $4 }
  /^survfit alone/ { printf "run-session over survfit alone: %.2f\n", r / $3 }'

