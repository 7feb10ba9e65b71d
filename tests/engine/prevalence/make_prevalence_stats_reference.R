#!/usr/bin/Rscript
# Writes prevalence_stats_reference.txt, the independent reference values of the prevalence cell statistics.
#
# Run once with Debian's r-base-core and r-cran-epitools installed (needed for this only):
#     Rscript tests/engine/prevalence/make_prevalence_stats_reference.R > tests/engine/prevalence/prevalence_stats_reference.txt
#
# Sources:
#   crude     exact Poisson (Garwood) limits of a count N that need not be whole: qchisq(a, 2N) / 2 and
#             qchisq(1 - a, 2N + 2) / 2, as percents of the population; SE 100 sqrt(N) / population.
#   adjusted  epitools::ageadjust.direct (direct standardisation, Fay and Feuer's gamma limits) on groups that all
#             have population; the weights are the standard populations over their sum. SE: 100 sqrt(sum(w^2 N / P^2)).
# Line formats (all numbers with 17 significant digits):
#   crude <halfAlpha> <count> <population> <percent> <se> <lower> <upper>
#   count <halfAlpha> <count> <se> <lower> <upper>
#   adjusted <halfAlpha> <groups> <counts...> <populations...> <standard populations...> <percent> <se> <lower> <upper>
suppressMessages(library(epitools))

f <- function(x) formatC(x, digits = 17, format = "g")
out <- function(...) cat(paste(c(...), collapse = " "), "\n", sep = "")

crude <- list(c(0, 1000), c(0.37, 5000), c(1, 250), c(12.5, 40000), c(734.25, 1e6), c(3, 3))
for (conf in c(95, 90, 99)) {
  a <- (100 - conf) / 200
  for (case in crude) {
    n <- case[1]
    pop <- case[2]
    lower <- if (n > 0) qchisq(a, 2 * n) / 2 else 0
    upper <- qchisq(1 - a, 2 * n + 2) / 2
    out("crude", f(a), f(n), f(pop), f(100 * n / pop), f(100 * sqrt(n) / pop), f(100 * lower / pop),
        f(100 * upper / pop))
    out("count", f(a), f(n), f(sqrt(n)), f(lower), f(upper))
  }
}

adjusted <- list(
  list(n = c(2, 5.5, 11.25, 20), p = c(10000, 8000, 6000, 3000), s = c(30, 25, 25, 20)),
  list(n = c(0, 0.4, 3), p = c(5000, 4000, 2000), s = c(50, 30, 20)),
  list(n = c(100, 250, 400.75), p = c(1e5, 8e4, 5e4), s = c(1, 1, 1)),
  list(n = c(0, 0), p = c(1000, 2000), s = c(3, 7)),
  list(n = c(7), p = c(123456), s = c(1)))
for (conf in c(95, 90)) {
  a <- (100 - conf) / 200
  for (case in adjusted) {
    r <- ageadjust.direct(count = case$n, pop = case$p, stdpop = case$s, conf.level = conf / 100)
    w <- case$s / sum(case$s)
    se <- 100 * sqrt(sum(w^2 * case$n / case$p^2))
    lower <- if (sum(case$n) > 0) 100 * r[["lci"]] else 0
    out("adjusted", f(a), length(case$n), f(case$n), f(case$p), f(case$s), f(100 * r[["adj.rate"]]), f(se),
        f(lower), f(100 * r[["uci"]]))
  }
}
