# Checks of the arguments, raising zuved_invalid_argument.

stop_argument <- function(message, call) {
  stop(zuved_condition(c("zuved_invalid_argument", "zuved_error", "error", "condition"),
    message,
    call = call
  ))
}

check_path <- function(path, call) {
  if (!is.character(path) || length(path) != 1 || is.na(path) || !nzchar(path)) {
    stop_argument("path must be one file name", call)
  }
}

check_text <- function(name, value, call) {
  if (!is.character(value) || length(value) != 1 || is.na(value)) {
    stop_argument(paste(name, "must be one string"), call)
  }
}

check_flag <- function(name, value, call) {
  if (!is.logical(value) || length(value) != 1 || is.na(value)) {
    stop_argument(paste(name, "must be TRUE or FALSE"), call)
  }
}

count_arg <- function(name, value, call, infinite = FALSE) {
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value < 0 ||
    (is.finite(value) && value != floor(value)) || (!infinite && !is.finite(value))) {
    stop_argument(paste(name, "must be a whole number from 0", if (infinite) "or Inf"), call)
  }
  as.double(value)
}

threads_arg <- function(value, call) {
  if (is.null(value)) value <- getOption("zuved.threads", 0L)
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value < 0 ||
    value != floor(value)) {
    stop_argument("num_threads must be a whole number from 1 (0 or NULL: one per core)", call)
  }
  as.integer(value)
}
