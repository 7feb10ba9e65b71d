#!/usr/bin/Rscript
# Writes crude_prob_reference.txt, the independent reference values of the crude probabilities of death.
#
# Run once with Debian's r-base-core and r-cran-survival installed (needed for this only):
#     Rscript tests/engine/survival/make_crude_prob_reference.R > tests/engine/survival/crude_prob_reference.txt
# Each table is a life table of random interval counts (seeded): N alive at the start, d deaths of which c of the
# cause and o of other causes, l lost and w withdrawn; n = N under Kaplan-Meier, N - (l + w)/2 actuarially.
#
# Recorded causes of death:
#   values      Kaplan-Meier: the Aalen-Johansen estimates of survival::survfit(Surv(t, factor(cause)) ~ 1) over
#               one record per case (deaths at the middle of their interval, censorings after them, so that they
#               count at risk); actuarial: the life-table cumulative incidence sum of S(k - 1) c(k) / n(k).
#   variances   a numeric delta method: the Jacobian of the unconditional and cumulative probabilities with respect
#               to the conditional probabilities (c/n, o/n) of every interval, by central differences, times the
#               multinomial covariance of each interval's pair, the intervals independent.
# Relative-survival approach (Cronin and Feuer, expected survival e of each interval held fixed):
#   values      q_cancer = (1 - (1 - e)/2)(1 - p/e), q_other = (1 - e)(1 - (1 - p/e)/2), unconditional values
#               q times the observed survival before the interval, cumulative sums; p = 1 - d/n.
#   variances   the same numeric delta method with respect to the interval survivals p, Var p = p^2 g,
#               g = d / ((n - d) n).
#
# Lines (tab-separated, doubles with 17 significant digits):
#   cod NAME METHOD K N d c o l w  Fc Fo cumC cumO seFc seFo seCumC seCumO
#   csmr NAME METHOD K N d l w e   Fc Fo cumC cumO seFc seFo seCumC seCumO
suppressPackageStartupMessages(library(survival))

fmt <- function(x) trimws(formatC(x, digits = 17, format = "g"))

# Unconditional and cumulative values of a parameter vector, in the order Fc, Fo, cumC, cumO per interval.
cod_values <- function(theta) {
  L <- length(theta) / 2
  qc <- theta[2 * seq_len(L) - 1]
  qo <- theta[2 * seq_len(L)]
  before <- cumprod(c(1, 1 - qc - qo))[seq_len(L)]
  fc <- qc * before
  fo <- qo * before
  c(fc, fo, cumsum(fc), cumsum(fo))
}

csmr_values <- function(p, e) {
  L <- length(p)
  qc <- (1 - (1 - e) / 2) * (1 - p / e)
  qo <- (1 - e) * (1 - (1 - p / e) / 2)
  before <- cumprod(c(1, p))[seq_len(L)]
  fc <- qc * before
  fo <- qo * before
  c(fc, fo, cumsum(fc), cumsum(fo))
}

# The standard errors of f's values at theta with the covariance sigma of theta.
delta_se <- function(f, theta, sigma) {
  base <- f(theta)
  jac <- matrix(0, length(base), length(theta))
  for (k in seq_along(theta)) {
    h <- 1e-5 * max(abs(theta[k]), 1e-3)
    up <- theta
    down <- theta
    up[k] <- up[k] + h
    down[k] <- down[k] - h
    jac[, k] <- (f(up) - f(down)) / (2 * h)
  }
  sqrt(pmax(diag(jac %*% sigma %*% t(jac)), 0))
}

random_table <- function(L, N0, rate = 0.25) {
  N <- integer(L); d <- integer(L); c <- integer(L); o <- integer(L); l <- integer(L); w <- integer(L)
  alive <- N0
  for (k in seq_len(L)) {
    N[k] <- alive
    c[k] <- rbinom(1, alive, runif(1, 0.02, rate))
    o[k] <- rbinom(1, alive - c[k], runif(1, 0.01, 0.08))
    d[k] <- c[k] + o[k]
    l[k] <- rbinom(1, alive - d[k], 0.03)
    w[k] <- rbinom(1, alive - d[k] - l[k], if (k == L) 0 else 0.1)
    alive <- alive - d[k] - l[k] - w[k]
  }
  # The table ends with the last interval that has cases at risk.
  data.frame(N, d, c, o, l, w)[N > 0, ]
}

effective <- function(tab, method) if (method == "km") tab$N else tab$N - (tab$l + tab$w) / 2

write_cod <- function(name, tab) {
  L <- nrow(tab)
  # One record per case for the Aalen-Johansen estimator.
  times <- c(); status <- c()
  for (k in seq_len(L)) {
    times <- c(times, rep(k - 0.5, tab$c[k] + tab$o[k]), rep(k - 0.25, tab$l[k] + tab$w[k]))
    status <- c(status, rep(1, tab$c[k]), rep(2, tab$o[k]), rep(0, tab$l[k] + tab$w[k]))
  }
  alive <- tab$N[L] - tab$d[L] - tab$l[L] - tab$w[L]
  times <- c(times, rep(L + 1, alive)); status <- c(status, rep(0, alive))
  fit <- survfit(Surv(times, factor(status, 0:2)) ~ 1)
  aj <- summary(fit, times = seq_len(L) - 0.4)$pstate
  for (method in c("km", "act")) {
    n <- effective(tab, method)
    qc <- tab$c / n
    qo <- tab$o / n
    theta <- as.vector(rbind(qc, qo))
    sigma <- matrix(0, 2 * L, 2 * L)
    for (k in seq_len(L)) {
      i <- 2 * k - 1
      sigma[i, i] <- qc[k] * (1 - qc[k]) / n[k]
      sigma[i + 1, i + 1] <- qo[k] * (1 - qo[k]) / n[k]
      sigma[i, i + 1] <- -qc[k] * qo[k] / n[k]
      sigma[i + 1, i] <- sigma[i, i + 1]
    }
    v <- matrix(cod_values(theta), L)
    if (method == "km") {
      v[, 3] <- aj[, 2]
      v[, 4] <- aj[, 3]
    }
    se <- matrix(delta_se(cod_values, theta, sigma), L)
    for (k in seq_len(L)) {
      cat("cod", name, method, k, tab$N[k], tab$d[k], tab$c[k], tab$o[k], tab$l[k], tab$w[k],
          fmt(v[k, ]), fmt(se[k, ]), sep = "\t")
      cat("\n")
    }
  }
}

write_csmr <- function(name, tab, e) {
  L <- nrow(tab)
  for (method in c("km", "act")) {
    n <- effective(tab, method)
    p <- 1 - tab$d / n
    g <- tab$d / ((n - tab$d) * n)
    v <- matrix(csmr_values(p, e), L)
    se <- matrix(delta_se(function(x) csmr_values(x, e), p, diag(p^2 * g, L)), L)
    for (k in seq_len(L)) {
      cat("csmr", name, method, k, tab$N[k], tab$d[k], tab$l[k], tab$w[k], fmt(e[k]),
          fmt(v[k, ]), fmt(se[k, ]), sep = "\t")
      cat("\n")
    }
  }
}

set.seed(39)
write_cod("ten", random_table(10, 400))
write_cod("five", random_table(5, 60))
write_cod("long", random_table(40, 5000, 0.08))
ten <- random_table(10, 400)
write_csmr("ten", ten, runif(nrow(ten), 0.9, 0.995))
write_csmr("five", random_table(5, 60), c(0.97, 0.5, 0.93, 0.99, 0.95))
long <- random_table(40, 5000, 0.08)
write_csmr("long", long, runif(nrow(long), 0.85, 0.999))
