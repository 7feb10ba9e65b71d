# The survfit side of survfit_comparison.sh: reads the cases of a generated database from its CSV copies, gives each
# case its interval of death or censoring (annual intervals from diagnosis, censored at the study cut-off December
# 2022, at most 10) and its group (stage 1 to 3 by sex), and times survfit(Surv(t, d) ~ group). Prints the seconds
# with the reading and of survfit alone.
suppressPackageStartupMessages(library(survival))
folder <- commandArgs(trailingOnly = TRUE)[1]
started <- proc.time()[["elapsed"]]
cases <- rbind(read.csv(file.path(folder, "cases1.csv"), check.names = FALSE),
               read.csv(file.path(folder, "cases2.csv"), check.names = FALSE))
cases <- cases[cases[["Stage"]] %in% 1:3, ]
begin <- cases[["Year of Diagnosis"]] * 12 + pmin(cases[["Month of Diagnosis"]], 12)
end <- pmin(cases[["Year of Last Contact"]] * 12 + pmin(cases[["Month of Last Contact"]], 12), (2022 - 1800) * 12 + 12)
months <- end - begin
t <- pmin(months %/% 12 + 1, 10)
d <- cases[["Vital Status"]] == 2 & months %/% 12 + 1 <= 10
group <- interaction(cases[["Stage"]], cases[["Sex"]])
fitted <- proc.time()[["elapsed"]]
fit <- survfit(Surv(t, d) ~ group, conf.type = "log-log")
done <- proc.time()[["elapsed"]]
cat(sprintf("survfit with reading %.3f s\n", done - started))
cat(sprintf("survfit alone %.3f s (%d cases, %d groups)\n", done - fitted, nrow(cases), length(fit$strata)))
