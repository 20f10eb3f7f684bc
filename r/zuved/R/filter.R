#' The filter library the package loads
#'
#' The first of: the option `zuved.filter`, the environment variable
#' `ZUVED_FILTER`, the `libzuved_oza.so` installed beside the package's own
#' shared object (a package built from a zuved build), and else `""`,
#' which lets the host library look where it was configured to install the
#' filter (the library directory of the Debian package `libzuved-oza0`).
#'
#' @return The path, or `""` for the host library's own choice.
#' @examples
#' zuved_filter()
#' @export
zuved_filter <- function() {
  chosen <- getOption("zuved.filter")
  if (!is.null(chosen) && nzchar(chosen)) {
    return(path.expand(chosen))
  }
  from_environment <- Sys.getenv("ZUVED_FILTER")
  if (nzchar(from_environment)) {
    return(from_environment)
  }
  beside <- system.file("libs", "libzuved_oza.so", package = "zuved")
  if (nzchar(beside)) {
    return(beside)
  }
  ""
}
