# What is read: the columns chosen, the records skipped and limited, the
# same table on one thread or many; the description and the check.

many_rows <- function(dir, n) {
  rows <- c(list(c("_status", "N", "Tag", "C")), lapply(seq_len(n), function(i) {
    c(if (i %% 7 == 0) 1 else 0, i, sprintf("t%05d", i), c("One", "Two", "Three")[i %% 3 + 1])
  }))
  make_database(dir, "MANY", list(
    list(name = "N", type = "number", storage = "integer", dataLen = 4),
    list(name = "Tag", type = "text", dataLen = 8),
    list(name = "C", type = "choice", choices = list("One", "Two", "Three"))
  ), rows)
}

test_that("one thread and many read the same table, deleted records left out", {
  dir <- withr_tempdir()
  db <- many_rows(dir, 30000)
  one <- read_zuved(db, num_threads = 1)
  many <- read_zuved(db, num_threads = 6)
  expect_identical(one, many)
  live <- setdiff(seq_len(30000), seq(7, 30000, by = 7))
  expect_identical(one$N, as.integer(live))
  expect_identical(one$Tag, sprintf("t%05d", live))
  expect_identical(as.character(one$C), c("One", "Two", "Three")[live %% 3 + 1])
})

test_that("col_select, n_max and skip choose what is read", {
  dir <- withr_tempdir()
  db <- many_rows(dir, 30000)
  all <- read_zuved(db)
  part <- read_zuved(db, col_select = c("tag", "N"), skip = 20000, n_max = 5, num_threads = 4)
  expect_named(part, c("Tag", "N"))
  expect_identical(part$N, all$N[20001:20005])
  expect_identical(read_zuved(db, col_select = 3, n_max = 0)$C, factor(character(), c("One", "Two", "Three")))
  expect_identical(nrow(read_zuved(db, skip = 1e9)), 0L)
  expect_identical(read_zuved(db, skip = nrow(all) - 2)$N, tail(all$N, 2))
})

test_that("read_zuved_meta describes the columns and counts the records", {
  meta <- read_zuved_meta(sample_database())
  expect_identical(meta$columns$name[1:3], c("Customer", "City", "Orders"))
  expect_identical(meta$columns$role[c(3, 4, 10, 11, 12)],
    c("integer", "float", "date", "time", "choice"))
  expect_identical(meta$columns$r_type[12], "factor")
  expect_identical(meta$columns$choices[[12]], c("Active", "On hold", "Closed"))
  expect_identical(meta$records, 4)
  expect_identical(meta$record_slots, 5)
  expect_identical(meta$filter_name, "DataEase 4.x")
  expect_identical(meta$encoding, "cp437")
})

test_that("zuved_check gives the report of zuved check --json", {
  db <- sample_database()
  report <- zuved_check(db)
  expect_identical(report, jsonlite::fromJSON(paste(run_cli("check", "--json", db),
    collapse = "\n"), simplifyVector = FALSE))
  expect_identical(report$verdict, "sound")
  missing <- zuved_check(file.path(tempdir(), "MISSING.DBA"))
  expect_false(identical(missing$verdict, "sound"))
})
