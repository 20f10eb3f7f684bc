#' zuved: DataEase 4.x databases straight into tibbles
#'
#' [read_zuved()] reads a database's records into a tibble, on every core,
#' with the column types kept; [read_zuved_meta()] describes its columns
#' and records; [zuved_check()] checks its files as `zuved check --json`
#' does. All three read through the zuved host library, which loads the
#' filter library `libzuved_oza.so` at run time (see [zuved_filter()]).
#'
#' @section Errors:
#' Every error of the host library is raised as a condition of class
#' `zuved_error` and a class of its own: `zuved_cannot_open`,
#' `zuved_not_dataease`, `zuved_definition_empty`, `zuved_no_data_file`,
#' `zuved_filter_not_loadable`, `zuved_not_the_filter`,
#' `zuved_out_of_memory`, `zuved_unknown_open_result`,
#' `zuved_database_changed` (with the change in its field `reason`), and
#' `zuved_damaged` for a read that fell short of the table's end. Each
#' carries the host library's message and the file it is about (`path`).
#' Refused arguments raise `zuved_invalid_argument`.
#'
#' @keywords internal
#' @useDynLib zuved, .registration = TRUE
"_PACKAGE"
