#' Read a database into a tibble
#'
#' Reads the records of a DataEase 4.x database (its definition file, such
#' as `CUSTOMER.DBA`, and the data file beside it) into a tibble, on every
#' core. Each column keeps its type: integer fields are `integer`, floats
#' `double` (an 8-byte float as stored, a 4-byte one as the shortest
#' decimal that reads back to it), choices `factor` with the database's
#' choices as levels in their order, dates `Date`, times [hms::hms()],
#' digit strings and texts `character`. An empty value is `NA`. Names are
#' as the database gives them; an empty one becomes `column_N` and a
#' repeated one gets `_2`, `_3`, ..., as every output of the `zuved`
#' command names them.
#'
#' A read that falls short of the table's end (a damaged record, a data
#' file cut inside a record or changed while read) raises a `zuved_damaged`
#' error with the host library's message, or with `partial = TRUE` returns
#' the records read before it with that message as a warning. A date that
#' names no calendar day (`02/30/85`), or a time that is no time of the
#' day, becomes `NA` with one warning that counts them.
#'
#' @param path The definition file.
#' @param col_select The columns to read, by name (matched exactly, else
#'   ignoring ASCII case) or by position from 1, in the order wanted;
#'   `NULL` for every column.
#' @param n_max The most records to read.
#' @param skip The records to leave out before the first one read.
#' @param encoding The code page of the database's texts and names
#'   (`"cp437"`, `"cp850"`, `"latin1"`, ...).
#' @param dates `"typed"`: dates as `Date` and times as `hms`; `"text"`:
#'   both as the text the database delivers.
#' @param date_order How a date's stored parts name its day: `"mdy"`,
#'   `"dmy"` or `"ymd"`.
#' @param century_pivot A two-digit year below it is 20YY, any other 19YY
#'   (0 to 100).
#' @param lenient `TRUE` reads fields of a class the filter refuses as
#'   class 0, with a warning that names them.
#' @param empty_as_null `TRUE` reads empty texts and digit strings without a
#'   digit as `NA` rather than `""`.
#' @param partial `TRUE` returns what was read of a table that falls short,
#'   with a warning, rather than raising `zuved_damaged`.
#' @param num_threads The reading threads; by default (`NULL`) the option
#'   `zuved.threads`, else one per core.
#' @return A tibble with one row per record read.
#' @seealso [read_zuved_meta()] for the columns and records, [zuved_check()].
#' @examples
#' sample <- system.file("extdata", "SAMPLE.DBA", package = "zuved")
#' customers <- read_zuved(sample)
#' customers
#' read_zuved(sample, col_select = c("Customer", "Since"), n_max = 2)
#'
#' # Every error is a condition of class zuved_error:
#' tryCatch(read_zuved(tempfile(fileext = ".DBA")),
#'   zuved_cannot_open = function(e) conditionMessage(e)
#' )
#' @export
read_zuved <- function(path, col_select = NULL, n_max = Inf, skip = 0, encoding = "cp437",
                       dates = c("typed", "text"), date_order = c("mdy", "dmy", "ymd"),
                       century_pivot = 50, lenient = FALSE, empty_as_null = FALSE,
                       partial = FALSE, num_threads = NULL) {
  call <- sys.call()
  check_path(path, call)
  dates <- match.arg(dates)
  date_order <- match.arg(date_order)
  if (!is.null(col_select) && !is.character(col_select) && !is.numeric(col_select)) {
    stop_argument("col_select must be column names or positions", call)
  }
  if (is.numeric(col_select)) col_select <- as.double(col_select)
  n_max <- count_arg("n_max", n_max, call, infinite = TRUE)
  skip <- count_arg("skip", skip, call)
  check_text("encoding", encoding, call)
  if (!is.numeric(century_pivot) || length(century_pivot) != 1 || is.na(century_pivot) ||
    century_pivot != round(century_pivot)) {
    stop_argument("century_pivot must be a whole number from 0 to 100", call)
  }
  check_flag("lenient", lenient, call)
  check_flag("empty_as_null", empty_as_null, call)
  check_flag("partial", partial, call)
  num_threads <- threads_arg(num_threads, call)

  result <- raise_failure(.Call(
    zuved_read_, path.expand(path), zuved_filter(), encoding, col_select, n_max, skip,
    dates == "typed", date_order, as.integer(century_pivot), lenient, empty_as_null,
    num_threads
  ), call)
  if (!is.null(result$lenient_warning)) zuved_warning("zuved_lenient", result$lenient_warning, call)
  if (!is.null(result$shortfall)) {
    if (!partial) {
      stop(zuved_condition(c("zuved_damaged", "zuved_error", "error", "condition"),
        paste0(result$shortfall, " (partial = TRUE returns the records read before it)"),
        path = path, reason = result$reason, call = call
      ))
    }
    zuved_warning("zuved_partial", result$shortfall, call)
  }
  if (!is.null(result$end_mark_warning)) {
    zuved_warning("zuved_end_mark", result$end_mark_warning, call)
  }
  if (!is.null(result$unmapped)) {
    zuved_warning(
      "zuved_unmapped",
      paste0(path, ": ", result$unmapped, "; name the database's code page with encoding ="),
      call
    )
  }
  invalid <- invalid_text(result$invalid_dates, result$invalid_times)
  if (!is.null(invalid)) zuved_warning("zuved_invalid_dates", paste0(path, ": ", invalid), call)
  as_tibble_columns(result)
}

# The C++ code's columns with their R classes.
as_tibble_columns <- function(result) {
  columns <- mapply(function(x, kind) {
    switch(kind,
      factor = structure(x, class = "factor"),
      Date = structure(x, class = "Date"),
      hms = hms::new_hms(x),
      x
    )
  }, result$columns, result$kinds, SIMPLIFY = FALSE, USE.NAMES = FALSE)
  names(columns) <- result$names
  tibble::new_tibble(columns, nrow = as.integer(result$rows))
}

invalid_text <- function(dates, times) {
  parts <- character()
  if (dates > 0) {
    parts <- c(parts, if (dates == 1) {
      "1 date was not a calendar date and became NA"
    } else {
      paste(format(dates, scientific = FALSE), "dates were not calendar dates and became NA")
    })
  }
  if (times > 0) {
    parts <- c(parts, if (times == 1) {
      "1 time was not a time of the day and became NA"
    } else {
      paste(format(times, scientific = FALSE), "times were not times of the day and became NA")
    })
  }
  if (length(parts) == 0) NULL else paste(parts, collapse = "; ")
}
