#!/usr/bin/env bash
# Times run-session on relative survival life tables of synthetic registries of 10^6 and 10^7 cases (the
# survival-relative sample: 10 cohorts by stage and sex, 10 annual intervals, Ederer II expected survival, a special
# interval and Z tests) against R on the same cases read from the generator's CSV copies (survfit_comparison.R):
# survfit(Surv(t, d) ~ group) and an actuarial life table of the same intervals and groups, each in the same run.
# Both sides count the same cases (the cases alive at the start of the first interval of every cohort, from
# run-session's --cells, against R's count); a difference stops the script. Prints each time and the ratios
# run-session / R, with R's reading and without it. Other case counts may be given as arguments. Needs an
# optimised build (scripts/build); installs R (r-base-core, r-cran-survival) from the Debian archive when it is
# missing. The goal: run-session faster than survfit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
if ! command -v Rscript >/dev/null 2>&1 || ! Rscript -e 'library(survival)' >/dev/null 2>&1; then
  echo "survfit_comparison: installing R (r-base-core r-cran-survival)"
  apt-get update -qq && apt-get install -y --no-install-recommends r-base-core r-cran-survival >/dev/null
fi
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  sizes=(1000000 10000000)
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orbalux-survfit-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "load: $(uptime)"
for cases in "${sizes[@]}"; do
  rm -rf "$work/db" "$work/samples"
  "$build/apps/make_database/make-database" --out "$work/db" --cases "$cases" --seed 1 --csv >/dev/null 2>&1
  "$build/apps/make_samples/make-samples" "$work/samples" "$work/db" >/dev/null 2>&1
  start=$(date +%s.%N)
  "$build/apps/run_session/run-session" "$work/samples/survival-relative.vs" >/dev/null 2>&1
  end=$(date +%s.%N)
  run_session=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  "$build/apps/run_session/run-session" "$work/samples/survival-relative.vs" --cells "$work/cells.tsv" >/dev/null 2>&1
  counted=$(awk -F'\t' '$2 == 0 && $3 == 0 { sum += $4 } END { print sum }' "$work/cells.tsv")
  r=$(Rscript "$root/bench/survfit_comparison.R" "$work/db")
  r_counted=$(echo "$r" | sed -n 's/^reading .*(\([0-9]*\) cases.*/\1/p')
  echo "== $cases cases"
  if [ "$counted" != "$r_counted" ]; then
    echo "survfit_comparison: run-session counts $counted cases, R $r_counted" >&2
    exit 1
  fi
  printf 'run-session (relative survival, from the database)  %.3f s\n' "$run_session"
  echo "$r"
  echo "$r" | awk -v r="$run_session" '
    /^reading/ { reading = $2 }
    /^survfit/ { survfit = $2 }
    /^actuarial/ { actuarial = $2 }
    END {
      printf "run-session over survfit: %.2f alone, %.2f with its reading\n", r / survfit, r / (survfit + reading)
      printf "run-session over the actuarial table: %.2f alone, %.2f with its reading\n", r / actuarial,
             r / (actuarial + reading)
    }'
done
