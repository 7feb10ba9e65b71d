#!/usr/bin/Rscript
# Writes rate_reference.txt, the independent reference values of the rate statistics.
#
# Run once with Debian's r-base-core and r-cran-epitools installed (they are needed for this only):
#     Rscript tests/engine/calc/make_rate_reference.R > tests/engine/calc/rate_reference.txt
#
# Sources:
#   crude      rate d / n x k; standard error sqrt(d) x k / n; limits poisson.test(d, n)$conf.int x k.
#   adjusted   rate and gamma limits (Fay and Feuer 1997) from epitools::ageadjust.direct; standard error the square
#              root of its dsr.var (computed by its formula); the modified upper limit (Tiwari, Clegg and Zou 2006)
#              from qgamma with the mean weight ratio and the mean squared weight ratio in place of the largest.
#              Every cell's age groups cover the whole standard population and have populations above 0.
#   apc        lm(log(y) ~ x, weights = w) with w = 1, y or y^2 / se^2: slope b, APC = (exp(b) - 1) x 100, the
#              limits (exp(b -/+ qt(1 - alpha / 2, df) se) - 1) x 100 with the slope's standard error se, and the
#              slope's p-value.
#   compare    the p-value of the interaction's t test of lm(log(y) ~ x * range, weights = w) over two ranges.
#   ratio      the F interval of a rate ratio (Fay 1999) from qf and pf.
#
# Lines: a kind, its inputs, "|", its expected values; lists are comma-separated; "-" is an absent list.

library(epitools)

num <- function(x) sprintf("%.17g", x)
lst <- function(x) paste(num(x), collapse = ",")
emit <- function(...) cat(paste(...), "\n", sep = "")

std2000 <- c(3794901, 15191619, 19919840, 20056779, 19819518, 18257225, 17722067, 19511370, 22179956, 22479229,
             19805793, 17224359, 13307234, 10654272, 9409940, 8725574, 7414559, 4900234, 4259173)

cat("# Reference values of the rate statistics; made by make_rate_reference.R\n")

# Crude rates.
crude <- function(d, n, alpha, k) {
  ci <- poisson.test(d, n, conf.level = 1 - alpha)$conf.int * k
  emit("crude ", num(d), " ", num(n), " ", num(alpha), " ", num(k), " | ",
       num(d / n * k), " ", if (d > 0) num(sqrt(d) * k / n) else "-", " ", num(ci[1]), " ", num(ci[2]))
}
crude(10, 100000, 0.05, 100000)
crude(0, 1000, 0.05, 100000)
crude(20, 100000, 0.05, 100000)
crude(40, 100000, 0.05, 100000)
crude(1, 50, 0.1, 1000)
crude(3, 7, 0.01, 100)
crude(1000, 5e6, 0.05, 100000)
crude(123456, 98765432, 0.05, 100000)
crude(7, 250000.5, 0.2, 1000000)

# Age-adjusted rates.
adjusted <- function(d, n, s, alpha, k) {
  r <- ageadjust.direct(count = d, pop = n, stdpop = s, conf.level = 1 - alpha)
  w <- s / sum(s)
  v <- sum(w^2 * (d / n^2))
  u <- w / n
  rate <- sum(w * d / n)
  modified <- qgamma(1 - alpha / 2, shape = (rate + mean(u))^2 / (v + mean(u^2)),
                     scale = (v + mean(u^2)) / (rate + mean(u)))
  emit("adjusted ", lst(d), " ", lst(n), " ", lst(s), " ", num(alpha), " ", num(k), " | ",
       num(r[["adj.rate"]] * k), " ", num(sqrt(v) * k), " ", num(r[["lci"]] * k), " ", num(r[["uci"]] * k), " ",
       num(modified * k))
}
age <- 1:19
pops <- round(60000 * exp(-((age - 8) / 9)^2) + 2000)
adjusted(round(2 * exp(age / 3.2)), pops, std2000, 0.05, 100000)
adjusted(c(0, 0, 0, 1, 0, 0, 2, 0, 1, 3, 2, 5, 4, 9, 7, 12, 10, 6, 4), pops, std2000, 0.05, 100000)
adjusted(c(rep(0, 18), 1), pops, std2000, 0.1, 1000000)
adjusted(round(2 * exp(age / 3.2)), pops, std2000, 0.01, 100000)
adjusted(c(5, 17, 40), c(900, 40000, 12000), c(1000, 3000, 2500), 0.05, 1000)
adjusted(10, 100000, 274633642, 0.05, 100000)

# Annual percent changes.
apc <- function(y, se, weights, alpha) {
  x <- seq_along(y) - 1
  w <- switch(weights, none = rep(1, length(y)), count = y, se = y^2 / se^2)
  fit <- summary(lm(log(y) ~ x, weights = w))
  b <- fit$coefficients["x", "Estimate"]
  seb <- fit$coefficients["x", "Std. Error"]
  df <- fit$df[2]
  t <- qt(1 - alpha / 2, df)
  emit("apc ", lst(y), " ", if (is.null(se)) "-" else lst(se), " ", weights, " ", num(alpha), " | ",
       num(b), " ", num((exp(b) - 1) * 100), " ", num((exp(b - t * seb) - 1) * 100), " ",
       num((exp(b + t * seb) - 1) * 100), " ", num(fit$coefficients["x", "Pr(>|t|)"]))
}
apc(c(10, 12, 13, 15), NULL, "none", 0.05)
apc(c(10, 12, 13, 15), NULL, "count", 0.05)
cases <- c(41, 44, 52, 49, 58, 61, 57, 66, 70, 75, 73, 81)
people <- c(100000, 101500, 102200, 103900, 104100, 106000, 107300, 107900, 109500, 110200, 111800, 113000)
rates <- cases / people * 100000
apc(rates, NULL, "none", 0.05)
apc(rates, sqrt(cases) * 100000 / people, "se", 0.05)
apc(rates, sqrt(cases) * 100000 / people, "se", 0.1)
apc(c(30.2, 29.1, 27.7, 28.4, 26.0, 25.3, 24.9), c(1.9, 2.2, 1.7, 2.0, 1.6, 1.8, 1.5), "se", 0.05)
apc(c(500, 480, 530, 515), NULL, "count", 0.01)

# Comparisons of two ranges' slopes.
compare <- function(ya, yb, sea, seb, weights) {
  y <- c(ya, yb)
  x <- c(seq_along(ya) - 1, seq_along(yb) - 1)
  range <- factor(c(rep(0, length(ya)), rep(1, length(yb))))
  w <- switch(weights, none = rep(1, length(y)), count = y, se = y^2 / c(sea, seb)^2)
  fit <- summary(lm(log(y) ~ x * range, weights = w))
  emit("compare ", lst(ya), " ", lst(yb), " ", if (is.null(sea)) "-" else lst(sea), " ",
       if (is.null(seb)) "-" else lst(seb), " ", weights, " | ", num(fit$coefficients["x:range1", "Pr(>|t|)"]))
}
compare(rates[1:6], rates[7:12], NULL, NULL, "none")
compare(rates[1:6], rates[7:12], (sqrt(cases) * 100000 / people)[1:6], (sqrt(cases) * 100000 / people)[7:12], "se")
compare(c(10, 12, 13, 15, 16), c(16, 15, 15.5, 13, 12.5, 11), NULL, NULL, "count")

# Rate ratios: the F interval of R2 / R1 from each rate's x, V and x2 (unscaled).
ratio <- function(name, r1, x1, v1, xx1, r2, x2, v2, xx2, alpha) {
  h <- alpha / 2
  v <- 2 * (r2 + x2)^2 / (v2 + xx2)
  u <- 2 * (r1 + x1)^2 / (v1 + xx1)
  w <- if (v2 > 0) 2 * r2^2 / v2 else 0
  a <- 2 * r1^2 / v1
  lower <- if (w != 0) qf(h, w, u) * r2 / (r1 + x1) else 0
  upper <- (r2 + x2) * qf(1 - h, v, a) / r1
  p <- if (r2 / r1 > 1) 2 * pf((r1 + x1) / r2, w, u) else 2 * (1 - pf(r1 / (r2 + x2), v, a))
  emit(name, " | ", num(r2 / r1), " ", num(lower), " ", num(upper), " ", num(min(p, 1)))
}
ratio_crude <- function(d1, n1, d2, n2, alpha) {
  ratio(paste("ratio_crude", num(d1), num(n1), num(d2), num(n2), num(alpha)),
        d1 / n1, 1 / n1, d1 / n1^2, 1 / n1^2, d2 / n2, 1 / n2, d2 / n2^2, 1 / n2^2, alpha)
}
ratio_crude(20, 100000, 40, 100000, 0.05)
ratio_crude(40, 100000, 20, 100000, 0.05)
ratio_crude(5, 2000, 0, 3000, 0.05)
ratio_crude(100, 50000, 130, 60000, 0.1)
ratio_adjusted <- function(d1, d2, n1, n2, s, alpha, modified) {
  inputs <- function(d, n) {
    w <- s / sum(s)
    u <- w / n
    x <- if (modified) mean(u) else max(u)
    xx <- if (modified) mean(u^2) else max(u)^2
    c(sum(w * d / n), x, sum(w^2 * d / n^2), xx)
  }
  a <- inputs(d1, n1)
  b <- inputs(d2, n2)
  ratio(paste("ratio_adjusted", lst(d1), lst(d2), lst(n1), lst(n2), lst(s), num(alpha), if (modified) 1 else 0),
        a[1], a[2], a[3], a[4], b[1], b[2], b[3], b[4], alpha)
}
ratio_adjusted(round(2 * exp(age / 3.2)), round(2.6 * exp(age / 3.3)), pops, round(pops * 1.1), std2000, 0.05, FALSE)
ratio_adjusted(round(2 * exp(age / 3.2)), round(2.6 * exp(age / 3.3)), pops, round(pops * 1.1), std2000, 0.05, TRUE)
ratio_adjusted(c(5, 17, 40), c(3, 9, 30), c(900, 40000, 12000), c(800, 42000, 11000), c(1000, 3000, 2500), 0.05,
               FALSE)
