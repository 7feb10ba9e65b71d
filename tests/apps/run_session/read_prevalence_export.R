#!/usr/bin/Rscript
# Reads a prevalence export of run-session back with R's read.table, one table per page kind, as a user of R would:
#
#     Rscript read_prevalence_export.R DICTIONARY DATA
#
# The delimiter, the variable format and whether names are included come from the dictionary's [Export Options];
# each page kind's field names from its "... Page Variables" section. Every data record must belong to a kind the
# dictionary lists, and every kind's records must read as a table with exactly one column per listed field and the
# kind's page type in its first column. Exit status 0 when they do, 1 otherwise.

args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 2) {
  cat("usage: read_prevalence_export.R DICTIONARY DATA\n", file = stderr())
  quit(status = 2)
}

lines <- sub("\r$", "", readLines(args[1], warn = FALSE))
dictionary <- list()
section <- ""
for (line in lines) {
  if (grepl("^\\[.*\\]$", line)) {
    section <- sub("^\\[(.*)\\]$", "\\1", line)
    dictionary[[section]] <- list()
  } else if (grepl("=", line, fixed = TRUE)) {
    at <- regexpr("=", line, fixed = TRUE)
    dictionary[[section]][[substr(line, 1, at - 1)]] <- substr(line, at + 1, nchar(line))
  }
}
options <- dictionary[["Export Options"]]
delimiters <- c(tab = "\t", space = " ", comma = ",", "semi-colon" = ";")
delimiter <- delimiters[[options[["Field delimiter"]]]]
numeric <- options[["Variable format"]] == "numeric"
names_included <- options[["Variable names included"]] == "true"

kinds <- list(list(section = "Prevalence Page Variables", code = "0", label = "Prevalence Page"),
              list(section = "Summary Survival Page Variables", code = "1", label = "Summary Survival Page"),
              list(section = "Detailed Survival Page Variables", code = "2", label = "Detailed Survival Page"))

connection <- if (options[["GZipped"]] == "true") gzfile(args[2]) else file(args[2])
records <- sub("\r$", "", readLines(connection, warn = FALSE))
close(connection)
if (names_included) {
  records <- records[!startsWith(records, "\"Page type\"")]
}
first <- gsub("\"", "", sub(paste0(if (delimiter == " ") " " else delimiter, ".*$"), "", records))

failures <- character()
claimed <- rep(FALSE, length(records))
for (kind in kinds) {
  variables <- dictionary[[kind$section]]
  if (is.null(variables)) {
    next
  }
  names <- character()
  n <- 1
  while (!is.null(variables[[paste0("Var", n, "Name")]])) {
    names <- c(names, variables[[paste0("Var", n, "Name")]])
    n <- n + 1
  }
  type <- if (numeric) kind$code else kind$label
  mine <- first == type
  claimed <- claimed | mine
  if (!any(mine)) {
    failures <- c(failures, paste(kind$section, "has no records"))
    next
  }
  table <- tryCatch(
    read.table(text = records[mine], sep = delimiter, quote = "\"", header = FALSE, col.names = make.names(names),
               colClasses = "character", comment.char = "", strip.white = FALSE, na.strings = character(),
               check.names = FALSE, fill = FALSE),
    error = function(e) conditionMessage(e))
  if (is.character(table)) {
    failures <- c(failures, paste(kind$section, ":", table))
    next
  }
  if (nrow(table) != sum(mine) || ncol(table) != length(names)) {
    failures <- c(failures, sprintf("%s: %d x %d instead of %d x %d", kind$section, nrow(table), ncol(table),
                                    sum(mine), length(names)))
  }
  if (!all(table[[1]] == type)) {
    failures <- c(failures, paste(kind$section, ": a record of another page type"))
  }
}
if (!all(claimed)) {
  failures <- c(failures, paste("records of no listed kind:", head(records[!claimed], 3)))
}
if (length(failures) > 0) {
  cat(failures, sep = "\n")
  quit(status = 1)
}
cat(length(records), "records read\n")
