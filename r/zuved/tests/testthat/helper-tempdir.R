# A fresh directory, removed when the test that made it ends.
withr_tempdir <- function(envir = parent.frame()) {
  dir <- tempfile("zuved")
  dir.create(dir)
  do.call(on.exit, list(substitute(unlink(d, recursive = TRUE), list(d = dir)), add = TRUE),
    envir = envir
  )
  dir
}
