# The zuved command makes the databases the tests read ($ZUVED_CLI, else
# zuved on the PATH), and its CSV export is what they must match.

zuved_cli <- function() {
  cli <- Sys.getenv("ZUVED_CLI")
  if (!nzchar(cli)) cli <- Sys.which("zuved")
  if (!nzchar(cli)) skip("no zuved command: set ZUVED_CLI")
  unname(cli)
}

run_cli <- function(...) {
  out <- suppressWarnings(system2(zuved_cli(), c(...), stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) {
    stop("zuved ", paste(c(...), collapse = " "), ": ", paste(out, collapse = "\n"))
  }
  out
}

csv_line <- function(values) {
  paste(vapply(as.character(values), function(v) {
    if (grepl('[",\n]', v) || grepl("^ | $", v)) paste0('"', gsub('"', '""', v), '"') else v
  }, ""), collapse = ",")
}

# NAME.DBA in `dir`, made by `zuved make` from schema fields (a list of
# lists) and rows (a list of character vectors, the first the header).
make_database <- function(dir, name, fields, rows) {
  schema <- file.path(dir, paste0(name, ".schema.json"))
  writeLines(jsonlite::toJSON(list(fields = fields), auto_unbox = TRUE), schema)
  data <- file.path(dir, paste0(name, ".rows.csv"))
  con <- file(data, open = "w", encoding = "UTF-8")
  writeLines(vapply(rows, csv_line, ""), con, useBytes = TRUE)
  close(con)
  target <- file.path(dir, paste0(name, ".DBA"))
  run_cli("make", schema, data, "--output", target)
  target
}

# The command's CSV export, every cell as text ("" where it prints nothing).
export_csv <- function(database) {
  lines <- run_cli("export", database, "-q")
  utils::read.csv(text = paste(enc2utf8(lines), collapse = "\n"), colClasses = "character",
    check.names = FALSE, na.strings = character(), strip.white = FALSE, encoding = "UTF-8"
  )
}

# Replaces, in the data file of `database`, the stored text of `shown` (a
# date or time) with `six` characters that zuved make would refuse.
patch_data <- function(database, shown, six) {
  patch_file(sub("\\.DBA$", ".dbm", database), gsub("[/:]", "", shown), six)
}

# Every `from` in the file replaced by `to`, of the same length.
patch_file <- function(file, from, to) {
  bytes <- readBin(file, "raw", file.size(file))
  from <- charToRaw(from)
  to <- charToRaw(to)
  n <- length(from)
  found <- FALSE
  for (i in seq_len(length(bytes) - n + 1)) {
    if (identical(bytes[i:(i + n - 1)], from)) {
      bytes[i:(i + n - 1)] <- to
      found <- TRUE
    }
  }
  stopifnot(found)
  writeBin(bytes, file)
}

sample_database <- function() system.file("extdata", "SAMPLE.DBA", package = "zuved")
