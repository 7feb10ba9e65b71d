#!/usr/bin/Rscript
# Writes prevalence_km_reference.txt: the monthly Kaplan-Meier survival of the prevalence calculation's survival
# cohorts, computed by R's survival::survfit from the cases of the generated database.
#
# Run once with Debian's r-base-core and r-cran-survival installed (they are needed for this only):
#     make-database --out DB --cases 3000 --seed 34 --csv
#     python3 tests/engine/prevalence/make_prevalence_reference.py DB --km-cases > cases.tsv
#     Rscript tests/engine/prevalence/make_prevalence_km_reference.R cases.tsv > tests/engine/prevalence/prevalence_km_reference.txt
#
# A case that died in month m of follow-up (0 = the month of diagnosis) is an event at m + 0.5; a case last seen in
# month m is censored at m + 1, so that it is at risk through month m (the calculation does not take withdrawals
# from those at risk in their month). For month s the reference gives survfit's number at risk at s + 0.5 and its
# survival at s + 1, for every month with someone at risk.
#
# Lines (tab-separated, survival with 17 significant digits):
#   km COHORT MONTH atrisk survival
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(survival))
cases <- read.table(args[1], header = TRUE, sep = "\t")
cat("# Monthly Kaplan-Meier survival of the prevalence survival cohorts; made by make_prevalence_km_reference.R\n")
for (cohort in sort(unique(cases$cohort))) {
  mine <- cases[cases$cohort == cohort, ]
  time <- ifelse(mine$died == 1, mine$month + 0.5, mine$month + 1)
  fit <- survfit(Surv(time, mine$died) ~ 1)
  for (s in 0:119) {
    at <- summary(fit, times = s + 0.5, extend = TRUE)$n.risk
    if (at < 1) {
      break
    }
    survival <- summary(fit, times = s + 1, extend = TRUE)$surv
    cat(sprintf("km\t%d\t%d\t%d\t%.17g\n", cohort, s, at, survival))
  }
}
