# The R side of survfit_comparison.sh: reads the cases of a generated database from its CSV copies and keeps those
# the survival-relative sample counts: every stage (in situ, localized, regional, distant, unknown), an age the
# expected rates cover (0 to 110), a known month of diagnosis, and survival time unless the case is alive at its last
# contact. It gives each case its interval of death or censoring (annual intervals from diagnosis, censored at the
# study cut-off December 2021, at most 10) and its group (stage by sex), then times survfit(Surv(t, d) ~ group) and
# an actuarial life table of the same intervals and groups (the cases alive at an interval's start less half of
# those withdrawn in it, the deaths over them, and the survival as the running product). Prints the seconds of the
# reading, of survfit and of the actuarial table, and the number of cases.
suppressPackageStartupMessages(library(survival))
folder <- commandArgs(trailingOnly = TRUE)[1]
kept <- c("Sex", "Age at Diagnosis", "Month of Diagnosis", "Year of Diagnosis", "Month of Last Contact",
          "Year of Last Contact", "Vital Status", "Stage")
ReadCases <- function(file) {
  header <- names(read.csv(file, nrows = 1, check.names = FALSE))
  classes <- ifelse(header %in% kept, "integer", "NULL")
  read.csv(file, check.names = FALSE, colClasses = classes)
}
started <- proc.time()[["elapsed"]]
cases <- rbind(ReadCases(file.path(folder, "cases1.csv")), ReadCases(file.path(folder, "cases2.csv")))
cases <- cases[cases[["Stage"]] %in% c(0, 1, 2, 3, 9) & cases[["Age at Diagnosis"]] <= 110 &
                 cases[["Month of Diagnosis"]] %in% 1:12, ]
begin <- cases[["Year of Diagnosis"]] * 12 + cases[["Month of Diagnosis"]]
end <- pmin(cases[["Year of Last Contact"]] * 12 + pmin(cases[["Month of Last Contact"]], 12), (2021 - 1800) * 12 + 12)
months <- end - begin
timed <- cases[["Vital Status"]] == 2 | months > 0
cases <- cases[timed, ]
months <- months[timed]
t <- pmin(months %/% 12 + 1, 10)
d <- cases[["Vital Status"]] == 2 & months %/% 12 + 1 <= 10
group <- interaction(cases[["Stage"]], cases[["Sex"]], drop = TRUE)
read <- proc.time()[["elapsed"]]

fit <- survfit(Surv(t, d) ~ group, conf.type = "log-log")
fitted <- proc.time()[["elapsed"]]

# Deaths and withdrawals by group and interval; the cases entering an interval are those whose interval is not
# before it.
intervals <- 10
deaths <- table(group[d], factor(t[d], levels = 1:intervals))
withdrawn <- table(group[!d], factor(t[!d], levels = 1:intervals))
leaving <- deaths + withdrawn
entering <- leaving[, intervals:1, drop = FALSE]
entering <- t(apply(entering, 1, cumsum))[, intervals:1, drop = FALSE]
effective <- entering - withdrawn / 2
proportion <- ifelse(effective > 0, deaths / effective, 0)
survival <- t(apply(1 - proportion, 1, cumprod))
tabled <- proc.time()[["elapsed"]]

cat(sprintf("reading %.3f s (%d cases, %d groups)\n", read - started, length(t), length(fit$strata)))
cat(sprintf("survfit %.3f s\n", fitted - read))
cat(sprintf("actuarial %.3f s (10-year survival %s)\n", tabled - fitted,
            paste(sprintf("%.4f", survival[, intervals]), collapse = " ")))
