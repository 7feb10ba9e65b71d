# Reads an export's data file with R's read.table, in the dialect its dictionary describes, and compares every
# record with the records Python's csv module read (read_export.py's RECORDS file: one line per record, fields
# joined by the unit separator 0x1f).
#
#     Rscript read_export.R DICTIONARY DATA RECORDS
#
# Records of different page kinds have different numbers of fields: the table is as wide as the longest record and
# the shorter ones are filled with empty fields. Exit status 0 when R reads what Python read, 1 otherwise.
arguments <- commandArgs(trailingOnly = TRUE)
dictionary <- readLines(arguments[1], warn = FALSE)
option <- function(key) {
  line <- grep(paste0("^", key, "="), dictionary, value = TRUE)
  if (length(line) == 0) "" else sub("\r$", "", sub(paste0("^", key, "="), "", line[1]))
}
delimiters <- c(tab = "\t", space = " ", comma = ",", "semi-colon" = ";")
separator <- delimiters[[option("Field delimiter")]]
connection <- if (option("GZipped") == "true") gzfile(arguments[2]) else file(arguments[2])
lines <- readLines(connection, warn = FALSE)
lines <- sub("\r$", "", lines)
# Header names are always in double quotes, fields in them when the settings say so.
quote <- "\""
width <- max(count.fields(textConnection(lines), sep = separator, quote = quote, comment.char = "",
                          blank.lines.skip = FALSE))
table <- read.table(text = lines, sep = separator, quote = quote, header = FALSE, colClasses = "character",
                    fill = TRUE, col.names = paste0("V", seq_len(width)), na.strings = character(0),
                    comment.char = "", strip.white = FALSE, blank.lines.skip = FALSE, check.names = FALSE)
expected <- strsplit(readLines(arguments[3], warn = FALSE, encoding = "latin1"), "\x1f", fixed = TRUE)
failures <- character(0)
if (nrow(table) != length(expected)) {
  failures <- c(failures, sprintf("%d records read, %d expected", nrow(table), length(expected)))
} else {
  for (i in seq_along(expected)) {
    fields <- expected[[i]]
    row <- unlist(table[i, ], use.names = FALSE)
    read <- row[seq_along(fields)]
    rest <- row[-seq_along(fields)]
    if (!identical(read, fields) || any(rest != "")) {
      failures <- c(failures, sprintf("record %d: %s instead of %s", i, paste(row, collapse = "|"),
                                      paste(fields, collapse = "|")))
    }
    if (length(failures) >= 10) break
  }
}
if (length(failures) > 0) {
  cat(failures, sep = "\n")
  quit(status = 1)
}
cat(nrow(table), "records agree\n")
