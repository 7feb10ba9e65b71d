#!/usr/bin/Rscript
# Writes life_table_reference.txt, the independent reference values of the survival life tables.
#
# Run once with Debian's r-base-core, r-cran-survival and r-cran-kmsurv installed (they are needed for this only):
#     make-database --out DB --cases 3000 --seed 34 --csv
#     python3 tests/engine/survival/make_survival_reference.py --cases DB > cases.tsv
#     Rscript tests/engine/survival/make_life_table_reference.R cases.tsv > tests/engine/survival/life_table_reference.txt
# The cases come from the record-pass reference (make_survival_reference.py, whose foundation rows the record-pass
# test checks): per case its cohort, stop interval, outcome (1 died, 3 lost, 4 withdrawn, 0 alive past the last
# interval), whole intervals of potential follow-up to the cut-off and, for relative survival, its expected survival
# over each interval computed from the generator's expected_rates.csv.
#
# Sources:
#   Kaplan-Meier    survival::survfit(Surv(t, d) ~ 1, conf.type = "log-log") per cohort, each case at its stop
#                   interval's end (censorings there count at risk): cumulative survival, its Greenwood SE
#                   (summary()$std.err) and limits; the interval p = 1 - d/n from its n.risk and n.event.
#   actuarial       KMsurv::lifetab (Cutler-Ederer, n = N - (lost + withdrawn)/2) with an empty interval appended:
#                   P of interval k is row k + 1's surv, its SE se.surv; the limits by the same log(-log) transform
#                   as survfit's (exp(-exp(log(-log P) -/+ z SE / (P log P)))).
#   expected        no package computes the grouped estimators, so from each case's expected survival: Ederer II,
#                   interval e = mean over the cases at risk, cumulative E = mean over all cases of the cohort (the
#                   Ederer I average); Hakulinen, exact and simplified, with the potential follow-up to the cut-off
#                   (the partial last interval taking sqrt(m)); relative r = p / e, R = P / E, their SEs with E
#                   fixed.
#   special rows    the product of the interval survivals over the range, its Greenwood SE and limits; expected
#                   survival of the range by Ederer I over the cases alive at its start, or Hakulinen over the range.
#   medians         Kaplan-Meier: survfit's median (in intervals); actuarial and relative: linear interpolation in
#                   the interval where the survival crosses 0.5 ("ambiguous" when a relative survival rises above
#                   0.5 after falling to it).
#   Z               the common relative survival ratio of two cohorts per interval, found by solving the binomial
#                   likelihood's score equation numerically (uniroot), then the weighted sum of expected minus
#                   observed deaths over its variance.
#
# Lines (tab-separated, doubles with 17 significant digits, NA where no value):
#   session NAME key=value ...
#   life NAME COHORT K N d l w n p P seP seCumP loP hiP loCumP hiCumP
#   relative NAME COHORT K e E r R seR seCumR loR hiR loCumR hiCumR
#   special NAME COHORT K n P se lo hi [E R seR loR hiR]
#   median NAME COHORT observed [relative]
#   z NAME ROW COLUMN value

suppressPackageStartupMessages({
  library(survival)
  library(KMsurv)
})

num <- function(x) ifelse(is.na(x), "NA", sprintf("%.17g", x))
emit <- function(...) cat(paste(c(...), collapse = "\t"), "\n", sep = "")
z95 <- qnorm(0.975)

# The log(-log) limits of p with standard error se; NA when not calculable.
loglog <- function(p, se, strict) {
  if (is.na(p) || p == 0 || p == 1 || (strict && p >= 1) || p * log(p) == 0) return(c(NA, NA))
  t <- abs(se / (p * log(p)))
  c(p^exp(z95 * t), p^exp(-z95 * t))
}

greenwood <- function(d, n) ifelse((n - d) * n == 0, 0, d / ((n - d) * n))

# The Hakulinen interval expected survival of four sums (A, B, C, D).
hakulinen <- function(s, method) {
  a <- s[1]; b <- s[2]; c <- s[3]; d <- s[4]
  if (method == 1) {
    den <- c - (d + a) / 2
    if (den == 0) return(0)
    u <- (sqrt(max(4 * den * (d / 2 + c - d - b - a) + a * a / 4, 0)) - a / 2) / (2 * den)
    return(u * u)
  }
  den <- c - d / 2
  if (den == 0) 0 else 1 - (b + a) / den
}

# The interpolated median of a cumulative survival sequence (intervals), NA when it stays above 0.5.
median_of <- function(cum, km) {
  k <- which(cum <= 0.5)[1]
  if (is.na(k)) return(NA)
  if (km || cum[k] == 0.5) return(k)
  if (k == 1) return(0.5 / (1 - cum[1]))
  (k - 1) + (cum[k - 1] - 0.5) / (cum[k - 1] - cum[k])
}

lines <- strsplit(readLines(commandArgs(trailingOnly = TRUE)[1]), "\t")
cat("# Reference values of the survival life tables; made by make_life_table_reference.R\n")

sessions <- list()
for (f in lines) {
  if (f[1] == "session") {
    settings <- sub(".*=", "", f[-(1:2)])
    names(settings) <- sub("=.*", "", f[-(1:2)])
    sessions[[f[2]]] <- list(settings = settings, cases = list())
  } else {
    s <- sessions[[f[2]]]
    s$cases[[length(s$cases) + 1]] <- f[3:7]
    sessions[[f[2]]] <- s
  }
}

for (name in names(sessions)) {
  st <- sessions[[name]]$settings
  emit("session", name, paste0(names(st), "=", st))
  K <- as.integer(st["intervals"])
  km <- st["km"] == "1"
  relative <- st["statistic"] == "5"
  method <- as.integer(st["heterogeneity"])
  hak <- method %in% c(1, 2)
  special <- if (st["special"] == "") list() else lapply(strsplit(strsplit(st["special"], ",")[[1]], "-"),
                                                         as.integer)
  raw <- sessions[[name]]$cases
  cohort <- as.integer(sapply(raw, `[`, 1))
  stops <- as.integer(sapply(raw, `[`, 2))
  codes <- as.integer(sapply(raw, `[`, 3))
  complete <- as.integer(sapply(raw, `[`, 4))
  rates <- if (relative) t(sapply(raw, function(x) as.numeric(strsplit(x[5], ",")[[1]]))) else NULL
  qz <- list()
  for (c in 0:1) {
    sel <- cohort == c
    t <- stops[sel]; code <- codes[sel]
    N0 <- length(t)
    d <- tabulate(t[code == 1], K)
    l <- tabulate(t[code == 3], K)
    w <- tabulate(t[code == 4], K)
    N <- N0 - c(0, cumsum(d + l + w))[1:K]
    n <- if (km) N else N - (l + w) / 2
    p <- ifelse(n == 0, 1, 1 - d / (if (km) N else n))
    g <- greenwood(d, n)
    if (km) {
      fit <- survfit(Surv(t, code == 1) ~ 1, conf.type = "log-log")
      sm <- summary(fit, times = 1:K, extend = TRUE)
      stopifnot(all(sm$n.risk == N), all(sm$n.event == d))
      P <- sm$surv; seP <- sm$std.err; loP <- sm$lower; hiP <- sm$upper
      medObs <- unname(summary(fit)$table["median"])
    } else {
      lt <- lifetab(0:(K + 1), N0, c(l + w, 0), c(d, 0))
      stopifnot(all(abs(lt$nrisk[1:K] - n) < 1e-9))
      P <- lt$surv[2:(K + 1)]; seP <- lt$se.surv[2:(K + 1)]
      lim <- sapply(1:K, function(k) loglog(P[k], seP[k], FALSE))
      loP <- lim[1, ]; hiP <- lim[2, ]
      medObs <- median_of(P, FALSE)
    }
    for (k in 1:K) {
      se <- sqrt(g[k]) * p[k]
      li <- loglog(p[k], se, FALSE)
      emit("life", name, c, k, N[k], d[k], l[k], w[k], num(n[k]), num(p[k]), num(P[k]), num(se), num(seP[k]),
           num(li[1]), num(li[2]), num(loP[k]), num(hiP[k]))
    }
    G <- cumsum(g)
    if (relative) {
      m <- rates[sel, , drop = FALSE]
      if (!hak) {
        e <- sapply(1:K, function(k) mean(m[t >= k, k]))
        E <- colMeans(t(apply(m, 1, cumprod)))
      } else {
        sums <- matrix(0, K, 8)
        for (j in seq_len(N0)) {
          h <- 1
          for (k in seq_len(min(complete[sel][j] + 1, K))) {
            mk <- m[j, k]; root <- sqrt(mk)
            sums[k, 3] <- sums[k, 3] + h
            if (k <= complete[sel][j]) {
              sums[k, 2] <- sums[k, 2] + h * (1 - mk)
              if (k <= t[j]) sums[k, 6] <- sums[k, 6] + 1 - mk
            } else {
              sums[k, 4] <- sums[k, 4] + h * root
              sums[k, 1] <- sums[k, 1] + h * (1 - root)
              if (k <= t[j]) {
                sums[k, 8] <- sums[k, 8] + root
                sums[k, 5] <- sums[k, 5] + 1 - root
              }
            }
            if (k <= t[j]) sums[k, 7] <- sums[k, 7] + 1
            h <- h * mk
          }
        }
        e <- sapply(1:K, function(k) hakulinen(sums[k, 5:8], method))
        E <- cumprod(sapply(1:K, function(k) hakulinen(sums[k, 1:4], method)))
      }
      r <- ifelse(e == 0, 0, p / e)
      R <- ifelse(E == 0, 0, P / E)
      for (k in 1:K) {
        seR <- sqrt(g[k]) * r[k]; seCumR <- sqrt(G[k]) * R[k]
        li <- loglog(r[k], seR, TRUE); lc <- loglog(R[k], seCumR, TRUE)
        emit("relative", name, c, k, num(e[k]), num(E[k]), num(r[k]), num(R[k]), num(seR), num(seCumR),
             num(li[1]), num(li[2]), num(lc[1]), num(lc[2]))
      }
      fell <- which(R <= 0.5)[1]
      medRel <- if (!is.na(fell) && any(R[fell:K] > 0.5)) -10000 else median_of(R, km)
      emit("median", name, c, num(medObs), num(medRel))
      qz[[c + 1]] <- list(N = N, d = d, l = l, w = w,
                          q = if (hak) sapply(1:K, function(k) hakulinen(sums[k, 1:4], method)) else e)
    } else {
      emit("median", name, c, num(medObs))
    }
    for (ki in seq_along(special)) {
      low <- special[[ki]][1]; high <- special[[ki]][length(special[[ki]])]
      entering <- sum(t >= low)
      P_k <- prod(p[low:high]); S <- sum(g[low:high]); se <- sqrt(S) * P_k
      li <- loglog(P_k, se, FALSE)
      values <- c(entering, num(P_k), num(se), num(li[1]), num(li[2]))
      if (relative) {
        enter <- t >= low
        if (!hak) {
          Eh <- sum(apply(m[enter, low:high, drop = FALSE], 1, prod)) / entering
        } else {
          Eh <- 1
          for (k in low:high) {
            sk <- c(0, 0, 0, 0)
            for (j in which(enter)) {
              if (k > complete[sel][j] + 1) next
              v <- if (k > low) prod(m[j, low:(k - 1)]) else 1
              mk <- m[j, k]; root <- sqrt(mk)
              sk[3] <- sk[3] + v
              if (k <= complete[sel][j]) sk[2] <- sk[2] + (1 - mk) * v
              else { sk[4] <- sk[4] + root * v; sk[1] <- sk[1] + (1 - root) * v }
            }
            Eh <- Eh * hakulinen(sk, method)
          }
        }
        Rk <- P_k / Eh; seR <- sqrt(S) * Rk
        lr <- loglog(Rk, seR, TRUE)
        values <- c(values, num(Eh), num(Rk), num(seR), num(lr[1]), num(lr[2]))
      }
      emit("special", name, c, ki, values)
    }
  }
  zInterval <- as.integer(st["z"])
  if (zInterval > 0) {
    a <- qz[[1]]; b <- qz[[2]]
    N1 <- a$N[1]; N2 <- b$N[1]; U <- 0; V <- 0
    for (k in 1:zInterval) {
      n1 <- if (km) N1 else N1 - (a$l[k] + a$w[k]) / 2
      n2 <- if (km) N2 else N2 - (b$l[k] + b$w[k]) / 2
      q1 <- a$q[k]; q2 <- b$q[k]; d1 <- a$d[k]; d2 <- b$d[k]
      score <- function(R) -d1 * q1 / (1 - R * q1) + (n1 - d1) / R - d2 * q2 / (1 - R * q2) + (n2 - d2) / R
      R <- uniroot(score, c(1e-9, (1 - 1e-12) / max(q1, q2)), tol = 1e-15)$root
      R <- min(R, 1)
      weight <- (1 - R) / (1 - R * q2)
      U <- U + weight * ((1 - R * q2) * n2 - d2)
      V <- V + n1 * n2 * q1 * q2 * R * (1 - R)^2 / (n1 * q1 * (1 - R * q2) + n2 * q2 * (1 - R * q1))
      N1 <- N1 - a$d[k] - a$l[k] - a$w[k]
      N2 <- N2 - b$d[k] - b$l[k] - b$w[k]
    }
    emit("z", name, 0, 1, num(if (V == 0) 0 else U / sqrt(abs(V))))
  }
}
