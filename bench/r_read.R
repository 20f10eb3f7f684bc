# One read for bench/r_compare.sh: Rscript r_read.R HOW FILE [--measure]
# HOW: read_zuved (the database), vroom or read.csv (its CSV export).
# With --measure, prints the seconds of the read alone (the best of three)
# and the tibble's size as one line of JSON.
args <- commandArgs(trailingOnly = TRUE)
how <- args[1]
file <- args[2]
read <- switch(how,
  read_zuved = function() zuved::read_zuved(file),
  vroom = function() vroom::vroom(file, altrep = FALSE, show_col_types = FALSE, progress = FALSE),
  read.csv = function() utils::read.csv(file),
  stop("unknown read ", how)
)
if (length(args) >= 3 && args[3] == "--measure") {
  seconds <- min(vapply(1:3, function(i) system.time(x <<- read())[["elapsed"]], 0))
  cat(sprintf('{"how": "%s", "seconds": %.4f, "rows": %d, "bytes": %.0f}\n', how, seconds,
    nrow(x), as.numeric(utils::object.size(x))))
} else {
  x <- read()
  stopifnot(nrow(x) > 0)
}
