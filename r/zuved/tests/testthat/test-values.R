# Every value read equals the text the command's CSV export prints for it,
# in the column type of its role.

all_types_fields <- list(
  list(name = "Text", type = "text", dataLen = 24),
  list(name = "Byte", type = "number", storage = "integer", dataLen = 1),
  list(name = "Long", type = "number", storage = "integer", dataLen = 4),
  list(name = "Price", type = "number", storage = "float", dataLen = 8, displayLen = 12, decimals = 2),
  list(name = "Rate", type = "number", storage = "float", dataLen = 4, displayLen = 8, decimals = 3),
  list(name = "Plain", type = "digits", format = "plain", dataLen = 5),
  list(name = "Masked", type = "digits", mask = "000-0000"),
  list(name = "Day", type = "date"),
  list(name = "At", type = "time"),
  list(name = "Color", type = "choice", choices = list("Red", "Green", "Blue"))
)
all_types_rows <- list(
  c("_status", "Text", "Byte", "Long", "Price", "Rate", "Plain", "Masked", "Day", "At", "Color"),
  c(0, "Smith", 5, "100000", 12.5, 0.125, "12345", "555-1234", "12/31/99", "23:59:59", "Green"),
  c(0, "", "", "", 0, 0, "", "", "", "", ""),
  c(1, "Deleted", 1, 1, 1, 1, "11111", "", "01/01/80", "00:00:00", "Red"),
  c(0, " Ünïcödé, \"q\" ", -127, "-2147483647", -3.14, "87331.76", "00001", "12 -    ", "02/29/00", "12:00:00", "Blue"),
  c(0, "Pivot", 127, "2147483647", "1e300", "3.4e38", "99999", "", "01/01/49", "00:00:01", "Red"),
  c(0, "Pivot 2", 0, 0, 0, "0.001", "00000", "", "01/01/50", "", "Blue")
)

test_that("each column has its role's type and the export's values", {
  dir <- withr_tempdir()
  db <- make_database(dir, "ALLTYPES", all_types_fields, all_types_rows)
  frame <- read_zuved(db)
  expected <- export_csv(db)
  expect_named(frame, names(expected))
  expect_equal(nrow(frame), 5)
  classes <- vapply(frame, function(x) class(x)[1], "")
  expect_equal(unname(classes), c(
    "character", "integer", "integer", "numeric", "numeric", "character", "character",
    "Date", "hms", "factor"
  ))
  for (name in c("Byte", "Long")) {
    expect_identical(frame[[name]], ifelse(expected[[name]] == "", NA_integer_,
      as.integer(expected[[name]])), label = name)
  }
  # The export writes floats at their decimals; --exact writes the value.
  exact <- utils::read.csv(text = paste(run_cli("export", db, "-q", "--exact"), collapse = "\n"),
    colClasses = "character")
  for (name in c("Price", "Rate")) {
    expect_identical(frame[[name]], as.double(exact[[name]]), label = name)
  }
  expect_identical(frame$Rate[3], 87331.76) # a 4-byte float: its shortest decimal
  for (name in c("Text", "Plain", "Masked")) expect_identical(frame[[name]], expected[[name]])
  expect_identical(frame$Plain[3], "00001") # leading zeros kept
  expect_identical(frame$Day, as.Date(c("1999-12-31", NA, "2000-02-29", "2049-01-01", "1950-01-01")))
  expect_identical(as.numeric(frame$At), c(86399, NA, 43200, 1, NA))
  expect_identical(levels(frame$Color), c("Red", "Green", "Blue"))
  expect_identical(as.character(frame$Color), c("Green", NA, "Blue", "Red", "Blue"))
})

test_that("dates and times read as text, the century pivot and the date order", {
  dir <- withr_tempdir()
  db <- make_database(dir, "ALLTYPES", all_types_fields, all_types_rows)
  text <- read_zuved(db, dates = "text", col_select = c("Day", "At"))
  expected <- export_csv(db)
  # An empty date or time is no value, which the export prints as nothing.
  expect_identical(text$Day, ifelse(expected$Day == "", NA, expected$Day))
  expect_identical(text$At, ifelse(expected$At == "", NA, expected$At))
  # Every year 19YY: 02/29/00 is no day of 1900.
  expect_warning(pivot <- read_zuved(db, col_select = "Day", century_pivot = 0),
    "1 date was not a calendar date")
  expect_identical(pivot$Day[4], as.Date("1949-01-01"))
  dmy <- suppressWarnings(read_zuved(db, col_select = "Day", date_order = "dmy"))
  expect_identical(dmy$Day[3], as.Date("2000-02-29") + NA) # 29th month: no day
})

test_that("an impossible date is NA with a warning that counts them", {
  dir <- withr_tempdir()
  rows <- list(c("Name", "Day"), c("a", "01/02/85"), c("b", "01/03/85"), c("c", "01/04/85"))
  db <- make_database(dir, "DAYS", list(
    list(name = "Name", type = "text", dataLen = 4),
    list(name = "Day", type = "date")
  ), rows)
  patch_data(db, "01/02/85", "023085")
  patch_data(db, "01/03/85", "133185")
  expect_warning(frame <- read_zuved(db), "2 dates were not calendar dates and became NA",
    class = "zuved_invalid_dates"
  )
  expect_identical(frame$Day, as.Date(c(NA, NA, "1985-01-04")))
  expect_warning(read_zuved(db, skip = 1), "1 date was not a calendar date")
})

test_that("empty texts are NA with empty_as_null", {
  dir <- withr_tempdir()
  db <- make_database(dir, "ALLTYPES", all_types_fields, all_types_rows)
  frame <- read_zuved(db, empty_as_null = TRUE, col_select = c("Text", "Plain"))
  expect_identical(frame$Text[2], NA_character_)
  expect_identical(frame$Plain[2], NA_character_)
  expect_identical(read_zuved(db, col_select = "Text")$Text[2], "")
})

test_that("names as the command makes them", {
  dir <- withr_tempdir()
  db <- make_database(dir, "NAMES", list(
    list(name = "Name", type = "text", dataLen = 4),
    list(name = "Namx", type = "text", dataLen = 4)
  ), list(c("Name", "Namx"), c("a", "b")))
  # Names the command's make refuses, written into the definition file.
  patch_file(db, "Namx", "Name")
  frame <- read_zuved(db)
  expect_named(frame, names(export_csv(db)))
  expect_named(frame, c("Name", "Name_2"))
  expect_identical(frame$Name_2, "b")
})

test_that("the sample reads as the command exports it", {
  frame <- read_zuved(sample_database())
  expected <- export_csv(sample_database())
  expect_named(frame, names(expected))
  expect_identical(frame$Customer, expected$Customer)
  expect_identical(frame$Account, expected$Account)
  expect_identical(levels(frame$Status), c("Active", "On hold", "Closed"))
})
