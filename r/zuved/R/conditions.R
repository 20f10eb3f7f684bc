# Conditions of the package's own classes, from the host library's failure
# records and the read's messages.

zuved_condition <- function(classes, message, path = NULL, reason = NULL, call = NULL) {
  structure(
    class = classes,
    list(message = message, call = call, path = path, reason = reason)
  )
}

# Raises the condition a failure record of the C++ code stands for;
# anything else is returned as it is.
raise_failure <- function(result, call) {
  if (inherits(result, "zuved_failure")) {
    stop(zuved_condition(
      c(result$class, "zuved_error", "error", "condition"),
      result$message, result$path, result$reason, call
    ))
  }
  result
}

zuved_warning <- function(class, message, call = NULL) {
  warning(zuved_condition(c(class, "zuved_warning", "warning", "condition"), message,
    call = call
  ))
}
