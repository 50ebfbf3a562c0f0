# Ctrl-C during a long computation: R sees the interrupt while the library computes (a
# tryCatch handler of class "interrupt" gets it, and the code after the call never runs), the
# computation's threads are gone, and the session computes on. Each call here takes seconds
# when it is not stopped; none asserts on time.

# SIGINT to this R process after `seconds`, from a shell in the background (system() returns at
# once; R ignores SIGINT only while system() waits).
interrupt_later <- function(seconds) {
  system(sprintf("(sleep %s; kill -INT %d) >/dev/null 2>&1 &", seconds, Sys.getpid()))
}

threads <- function() length(list.files("/proc/self/task"))

# Whether R delivers a SIGINT it sends itself as an interrupt here (batch mode included).
interrupts_delivered <- function() {
  tryCatch({
    interrupt_later(0.2)
    Sys.sleep(5)
    FALSE
  }, interrupt = function(e) TRUE)
}

interrupted_before_return <- function(call, seconds) {
  returned <- FALSE
  outcome <- tryCatch({
    interrupt_later(seconds)
    force(call)
    returned <- TRUE
    Sys.sleep(5)  # an interrupt still pending after the call is delivered here
    "no interrupt"
  }, interrupt = function(e) "interrupted")
  list(outcome = outcome, returned = returned)
}

test_that("an interrupt stops a long computation inside the library", {
  skip_on_os("windows")
  skip_if(!dir.exists("/proc/self/task"), "no /proc/self/task to count the threads")
  skip_if_not(interrupts_delivered(), "R does not deliver a SIGINT sent to itself here")
  # n = 3e6: the engine runs one such call on several threads, about a second each.
  n <- 3e6
  d <- 0.003
  i <- seq_len(n) - 1
  g <- pmin(i / n + d, 1)
  h <- pmax((i + 1) / n - d, 0)
  before <- threads()
  crossing <- interrupted_before_return(ecdf_crossing(n, g, h), 0.5)
  expect_identical(crossing$outcome, "interrupted")
  expect_false(crossing$returned)
  # D = 0.0012: a p-value (4e-4) above the tails that the one-sided sums certify in milliseconds.
  test <- interrupted_before_return(exact.ks.test(seq(0.5, n - 0.5) / n + 0.0012, "punif"), 1)
  expect_identical(test$outcome, "interrupted")
  expect_false(test$returned)
  expect_identical(threads(), before)
  # The session computes on: P(D_10 >= 0.6) by the Smirnov-Birnbaum-Tingey sum.
  j <- 0:4
  sbt <- 0.6 * sum(choose(10, j) * (1 - 0.6 - j / 10)^(10 - j) * (0.6 + j / 10)^(j - 1))
  expect_equal(pks(0.6, 10, lower.tail = FALSE), 2 * sbt, tolerance = 1e-13)
})
