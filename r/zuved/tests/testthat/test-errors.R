# Failures are conditions of class zuved_error and one of their own, with
# the host library's messages.

two_fields <- list(
  list(name = "Name", type = "text", dataLen = 8),
  list(name = "C", type = "choice", choices = list("One", "Two", "Three"))
)

small_database <- function(dir) {
  make_database(dir, "DB", two_fields, list(c("Name", "C"), c("a", "One"), c("b", "Two")))
}

command_message <- function(database) {
  out <- suppressWarnings(system2(zuved_cli(), c("export", database, "-q"), stdout = FALSE,
    stderr = TRUE))
  sub("^zuved: ", "", out[1])
}

test_that("each open error has its class and the command's message", {
  dir <- withr_tempdir()
  db <- small_database(dir)
  writeBin(raw(0), file.path(dir, "EMPTY.DBA"))
  writeBin(raw(0), file.path(dir, "EMPTY.dbm"))
  writeBin(as.raw(c(2, 0, rep(255, 60))), file.path(dir, "JUNK.DBA"))
  writeBin(raw(0), file.path(dir, "JUNK.dbm"))
  dir.create(file.path(dir, "alone"))
  file.copy(db, file.path(dir, "alone", "DB.DBA"))
  cases <- list(
    c("MISSING.DBA", "zuved_cannot_open"),
    c("EMPTY.DBA", "zuved_definition_empty"),
    c("JUNK.DBA", "zuved_not_dataease"),
    c("alone/DB.DBA", "zuved_no_data_file")
  )
  for (case in cases) {
    path <- file.path(dir, case[1])
    err <- expect_error(read_zuved(path), class = case[2])
    expect_s3_class(err, "zuved_error")
    expect_identical(conditionMessage(err), command_message(path))
    expect_error(read_zuved_meta(path), class = case[2])
  }
})

test_that("a data file cut inside a record raises, or with partial = TRUE warns", {
  dir <- withr_tempdir()
  db <- small_database(dir)
  data_file <- file.path(dir, "DB.dbm")
  bytes <- readBin(data_file, "raw", file.size(data_file))
  writeBin(bytes[seq_len(length(bytes) - 3)], data_file)
  err <- expect_error(read_zuved(db), class = "zuved_damaged")
  expect_s3_class(err, "zuved_error")
  expect_match(conditionMessage(err), "a record cut short", fixed = TRUE)
  expect_match(conditionMessage(err), "partial = TRUE", fixed = TRUE)
  expect_warning(frame <- read_zuved(db, partial = TRUE), "a record cut short",
    class = "zuved_partial"
  )
  expect_identical(frame$Name, "a")
  # A limit met before the damage reads without complaint.
  expect_identical(read_zuved(db, n_max = 1)$Name, "a")
})

test_that("refused arguments are zuved_invalid_argument", {
  db <- sample_database()
  expect_error(read_zuved(db, col_select = "Nope"), 'no column named "Nope"',
    class = "zuved_invalid_argument"
  )
  expect_error(read_zuved(db, col_select = c(1, 1)), "twice", class = "zuved_invalid_argument")
  expect_error(read_zuved(db, col_select = 13), "no column 13", class = "zuved_invalid_argument")
  expect_error(read_zuved(db, encoding = "klingon"), "encoding", class = "zuved_invalid_argument")
  expect_error(read_zuved(db, n_max = -1), "n_max", class = "zuved_invalid_argument")
  expect_error(read_zuved(db, century_pivot = 101), "century_pivot",
    class = "zuved_invalid_argument"
  )
  expect_error(read_zuved(db, dates = "iso"), "should be one of")
})

test_that("a filter that cannot be loaded is zuved_filter_not_loadable", {
  withr_options <- options(zuved.filter = file.path(tempdir(), "no-such-filter.so"))
  on.exit(options(withr_options))
  expect_error(read_zuved(sample_database()), "cannot load the filter",
    class = "zuved_filter_not_loadable"
  )
})
