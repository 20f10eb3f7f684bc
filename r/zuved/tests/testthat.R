library(testthat)
library(zuved)

test_check("zuved")
