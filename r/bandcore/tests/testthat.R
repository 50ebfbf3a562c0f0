library(testthat)
library(bandcore)
test_check("bandcore")
