# The exact tests of the sup statistics beyond KS (higher criticism, Berk-Jones, reversed
# Berk-Jones, Renyi) for continuous, discrete and mixed F, as htest objects like exact.ks.test.

exact.sup.test <- function(x, y, ..., statistic = c("bj", "hc", "rbj", "renyi", "renyi-upper"),
                           alternative = c("two.sided", "less", "greater"), range = NULL,
                           nan.policy = c("omit", "raise", "propagate")) {
  statistic <- match.arg(statistic)
  alternative <- alternative_name(alternative)
  nan.policy <- match.arg(nan.policy)
  DNAME <- deparse1(substitute(x))
  x <- sample_by_policy(numeric_sample(x), nan.policy)
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function")
  if (is.numeric(y)) stop("'y' must be a distribution function: exact.sup.test has no two-sample form")
  if (!is.null(range) && !is.numeric(range)) stop("'range' must be NULL or c(a, b)")
  if (is.null(x)) {
    res <- missing_htest(DNAME, alternative)
    res$method <- "Exact one-sample sup test (the sample holds NA: nan.policy = \"propagate\")"
    return(res)
  }
  h <- hypothesis_for_sample(y, list(...), x)
  data <- h$data
  kind <- h$kind
  res <- .bc_sup_test(as.double(x), data, statistic, alternative, if (is.null(range)) NULL else as.double(range))
  for (w in res$warnings) warning(w, call. = FALSE)
  if (isTRUE(res$underflow))
    warning("the p-value is below the smallest normal double (2.2e-308) and is reported as 0", call. = FALSE)
  methods <- c(hc = "higher criticism", bj = "Berk-Jones", rbj = "reversed Berk-Jones", renyi = "Renyi",
               `renyi-upper` = "Renyi upper-tail")
  structure(list(statistic = setNames(res$statistic, res$statistic_name),  # the library's name: "bj-"
                 parameter = c(a = res$range[1L], b = res$range[2L]),
                 p.value = res$p.value,
                 alternative = c(two.sided = "two-sided",
                                 less = "the CDF of x lies below the null hypothesis",
                                 greater = "the CDF of x lies above the null hypothesis")[[alternative]],
                 method = sprintf("Exact one-sample %s test (%s, sup over a <= F <= b)", methods[[statistic]], kind),
                 data.name = DNAME,
                 location = res$location,
                 level = res$level,
                 sign = res$sign,
                 diagnostics = res$diagnostics[setdiff(names(res$diagnostics), "warnings")],
                 underflow = res$underflow,
                 warnings = res$warnings),
            class = "htest")
}
