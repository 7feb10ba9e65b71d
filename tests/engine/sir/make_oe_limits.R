#!/usr/bin/env Rscript
# Confidence limits of a standardized incidence ratio O/E, made once for the MP-SIR statistics test.
# Usage: Rscript make_oe_limits.R > tests/fixtures/sir/oe_limits.txt
# Columns: observed, expected, level (percent), exact (1) or Byar (0), lower, upper.
# Exact limits (Garwood): qchisq(a/2, 2O)/(2E) and qchisq(1 - a/2, 2O + 2)/(2E), checked against poisson.test.
# Byar's approximation as Breslow and Day give it: O/E (1 - 1/(9O) - z/(3 sqrt(O)))^3 and
# (O+1)/E (1 - 1/(9(O+1)) + z/(3 sqrt(O+1)))^3, z the normal quantile at 1 - a/2; a lower limit below 0 shows 0.
observed <- c(0, 1, 2, 5, 10, 37, 100, 1000)
expected <- c(0.5, 3.2, 12.7, 150)
levels <- c(90, 95, 99, 99.5)
for (o in observed) for (e in expected) for (level in levels) {
  a <- 1 - level / 100
  lower <- if (o == 0) 0 else qchisq(a / 2, 2 * o) / (2 * e)
  upper <- qchisq(1 - a / 2, 2 * o + 2) / (2 * e)
  ci <- poisson.test(o, e, conf.level = level / 100)$conf.int
  stopifnot(isTRUE(all.equal(c(lower, upper), c(ci[1], ci[2]), tolerance = 1e-12)))
  cat(sprintf("%d %.17g %.17g 1 %.17g %.17g\n", o, e, level, lower, upper))
  z <- qnorm(1 - a / 2)
  byarLower <- if (o == 0) 0 else max(0, o / e * (1 - 1 / (9 * o) - z / (3 * sqrt(o)))^3)
  byarUpper <- (o + 1) / e * (1 - 1 / (9 * (o + 1)) + z / (3 * sqrt(o + 1)))^3
  cat(sprintf("%d %.17g %.17g 0 %.17g %.17g\n", o, e, level, byarLower, byarUpper))
}
