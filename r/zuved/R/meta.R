#' Describe a database's columns and records
#'
#' @inheritParams read_zuved
#' @return A list: `columns`, a tibble with a row per column (`name` as
#'   [read_zuved()] names it, `role` as the host library gives it:
#'   `integer`, `float`, `text`, `digits`, `date`, `time`, `choice` or
#'   `empty`; `value_kind`, the kind the filter delivers; `r_type`, the
#'   class of its column in [read_zuved()]; `width`, `decimals`,
#'   `data_length` and `field_type` from the field table; `digits` and
#'   `mask`, the layout of a digit string; `choices`, a list column with a
#'   choice field's texts in their order); `encoding`, the code page the
#'   names were read in; `definition_path`, `data_path`, `data_file_size`,
#'   `record_length`, `record_slots` (records the data file has room for,
#'   deleted ones too), `records` (the live records a read delivers),
#'   `filter_name` and `filter_path`.
#' @examples
#' meta <- read_zuved_meta(system.file("extdata", "SAMPLE.DBA", package = "zuved"))
#' meta$columns
#' meta$records
#' @export
read_zuved_meta <- function(path, encoding = "cp437", lenient = FALSE) {
  call <- sys.call()
  check_path(path, call)
  check_text("encoding", encoding, call)
  check_flag("lenient", lenient, call)
  result <- raise_failure(
    .Call(zuved_meta_, path.expand(path), zuved_filter(), encoding, lenient, threads_arg(NULL, call)),
    call
  )
  if (!is.null(result$lenient_warning)) zuved_warning("zuved_lenient", result$lenient_warning, call)
  result$lenient_warning <- NULL
  result$columns <- tibble::new_tibble(result$columns, nrow = length(result$columns$name))
  result
}

#' Check a database's files
#'
#' Checks the definition and data files as `zuved check --json` does and
#' gives its report as a list. A database the filter refuses is reported,
#' not raised.
#'
#' @inheritParams read_zuved
#' @return The report of `zuved check --json`, as a list read by
#'   [jsonlite::fromJSON()] (objects as named lists, arrays as lists).
#' @examples
#' report <- zuved_check(system.file("extdata", "SAMPLE.DBA", package = "zuved"))
#' str(report, max.level = 1)
#' @export
zuved_check <- function(path, encoding = "cp437") {
  call <- sys.call()
  check_path(path, call)
  check_text("encoding", encoding, call)
  json <- raise_failure(.Call(zuved_check_, path.expand(path), zuved_filter(), encoding), call)
  jsonlite::fromJSON(json, simplifyVector = FALSE)
}
