# The exact Kolmogorov-Smirnov test and the law of its statistic.

exact.ks.test <- function(x, y, ..., alternative = c("two.sided", "less", "greater"),
                          nan.policy = c("omit", "raise", "propagate")) {
  alternative <- match.arg(alternative)
  nan.policy <- match.arg(nan.policy)
  DNAME <- deparse1(substitute(x))
  if (!is.numeric(x)) stop("'x' must be a numeric vector")
  x <- sample_by_policy(x, nan.policy)
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function or a second sample")
  if (is.numeric(y)) {
    if (length(list(...))) stop("no further arguments are taken with a second sample 'y'")
    y <- sample_by_policy(y, nan.policy)
    if (is.null(x) || is.null(y)) return(missing_htest(DNAME, alternative))
    res <- .bc_test_2samp(as.double(x), as.double(y), alternative)
    return(two_sample_htest(res, paste(DNAME, "and", deparse1(substitute(y)))))
  }

  # D^+ = sup (F_n - F) for "greater", D^- = sup (F - F_n) for "less", as in ks.test.
  statistic_name <- c(two.sided = "D", greater = "D^+", less = "D^-")[[alternative]]

  if (is.null(x)) return(missing_htest(DNAME, alternative))
  r <- resolve_distribution(y, list(...))
  if (!inherits(r, "bandcore_distribution")) r <- stepped_function(r, x)  # an F that jumps is no continuous F
  if (inherits(r, "bandcore_distribution")) {
    data <- distribution_data(r)
    kind <- paste(r$type, "F")
  } else {
    data <- values_from_function(r, x)
    kind <- "continuous F"
  }
  res <- .bc_test(as.double(x), data, alternative)
  # What the library found about the fit of x to F (values off the atoms of a discrete F,
  # outside the support, ties under a continuous F) and F's notes, each as an R warning.
  for (w in res$warnings) warning(w, call. = FALSE)
  # An R function is taken as a continuous F: ties may mean it has jumps the library cannot see.
  if (!inherits(r, "bandcore_distribution") && res$diagnostics$ties > 0)
    warning("if F has jumps, give it as a step function or a bandcore distribution", call. = FALSE)
  if (isTRUE(res$underflow))
    warning("the p-value is below the smallest normal double (2.2e-308) and is reported as 0", call. = FALSE)
  structure(list(statistic = setNames(res$statistic, statistic_name),
                 p.value = res$p.value,
                 alternative = c(two.sided = "two-sided",
                                 less = "the CDF of x lies below the null hypothesis",
                                 greater = "the CDF of x lies above the null hypothesis")[[alternative]],
                 method = sprintf("Exact one-sample Kolmogorov-Smirnov test (%s)", kind),
                 data.name = DNAME,
                 location = res$location,
                 sign = res$sign,
                 diagnostics = res$diagnostics[setdiff(names(res$diagnostics), "warnings")],
                 underflow = res$underflow,
                 warnings = res$warnings),
            class = "htest")
}

# The library's policy on missing and infinite values (infinite ones are refused under every
# policy): x without its NA and NaN, with the library's notice as a warning ("omit"); an error
# ("raise"); NULL when x holds one ("propagate": the result is NA).
sample_by_policy <- function(x, nan.policy) {
  res <- .bc_apply_nan_policy(as.double(x), nan.policy)
  if (isTRUE(res$propagate)) return(NULL)
  if (nzchar(res$notice)) warning(res$notice, call. = FALSE)
  res$values
}

# The test's result for a sample holding NA under nan.policy = "propagate".
missing_htest <- function(data_name, alternative) {
  structure(list(statistic = c(D = NA_real_), p.value = NA_real_,
                 alternative = c(two.sided = "two-sided", less = "less", greater = "greater")[[alternative]],
                 method = "Exact Kolmogorov-Smirnov test (the sample holds NA: nan.policy = \"propagate\")",
                 data.name = data_name),
            class = "htest")
}

# The library's two-sample result as an htest in ks.test's words: "greater" is
# D^+ = sup (F_x - F_y), the CDF of x above that of y, the library's meaning too.
two_sample_htest <- function(res, data_name) {
  if (isTRUE(res$underflow))
    warning("the p-value is below the smallest normal double (2.2e-308) and is reported as 0", call. = FALSE)
  alternative <- c(`two-sided` = "two.sided", less = "less", greater = "greater")[[res$alternative]]
  structure(list(statistic = setNames(res$statistic, c(two.sided = "D", greater = "D^+", less = "D^-")[[alternative]]),
                 p.value = res$p.value,
                 alternative = c(two.sided = "two-sided",
                                 less = "the CDF of x lies below that of y",
                                 greater = "the CDF of x lies above that of y")[[alternative]],
                 method = paste0("Exact two-sample Kolmogorov-Smirnov test",
                                 if (isTRUE(res$ties)) " (with ties)" else ""),
                 data.name = data_name,
                 location = res$location,
                 sign = res$sign,
                 ties = res$ties,
                 underflow = res$underflow),
            class = "htest")
}

# The two-sample test for data that come counted: distinct values with their counts in x and y.
ks2.counts <- function(values, x_counts, y_counts, alternative = c("two.sided", "less", "greater")) {
  alternative <- match.arg(alternative)
  DNAME <- sprintf("%s and %s at %s", deparse1(substitute(x_counts)), deparse1(substitute(y_counts)),
                   deparse1(substitute(values)))
  for (v in list(list(values, "values"), list(x_counts, "x_counts"), list(y_counts, "y_counts")))
    check_numbers(v[[1L]], v[[2L]])
  res <- .bc_test_2samp_counts(as.double(values), as.double(x_counts), as.double(y_counts), alternative)
  two_sample_htest(res, DNAME)
}

# The law of D_n for the pks/qks functions: a distribution object, or any continuous F.
law_data <- function(y, args) {
  if (missing(y)) return(list(kind = "spec", spec = "uniform:0,1"))
  r <- resolve_distribution(y, args)
  if (inherits(r, "bandcore_distribution")) distribution_data(r) else list(kind = "spec", spec = "uniform:0,1")
}

# R's side of a sample size: numbers; the library checks the values.
check_size <- function(n) {
  if (!is.numeric(n) || !length(n)) stop("'n' must be a whole number")
  n
}

# The library answers NaN where a probability is not one (R's convention, as in qbinom).
nan_warning <- function(out, given) {
  if (any(is.nan(out) & !is.na(given))) warning("NaNs produced", call. = FALSE)
  out
}

pks <- function(q, n, y, ..., lower.tail = TRUE, log.p = FALSE,
                alternative = c("two.sided", "less", "greater")) {
  alternative <- match.arg(alternative)
  if (!is.numeric(q)) stop("'q' must be numeric")
  check_size(n)
  data <- if (missing(y)) law_data() else law_data(y, list(...))
  if (!length(q)) return(numeric())
  len <- max(length(q), length(n))
  out <- .bc_pks(rep_len(as.double(q), len), rep_len(as.double(n), len), data,
                 isTRUE(lower.tail), isTRUE(log.p), alternative)
  if (!is.null(dim(q))) dim(out) <- dim(q)
  out
}

qks <- function(p, n, y, ..., lower.tail = TRUE, log.p = FALSE,
                alternative = c("two.sided", "less", "greater"), rule = c("attained", "infimum")) {
  alternative <- match.arg(alternative)
  rule <- match.arg(rule)
  if (!is.numeric(p)) stop("'p' must be numeric")
  check_size(n)
  data <- if (missing(y)) law_data() else law_data(y, list(...))
  if (!length(p)) return(numeric())
  shape <- dim(p)
  if (isTRUE(log.p)) p <- exp(p)
  len <- max(length(p), length(n))
  p <- rep_len(as.double(p), len)
  out <- nan_warning(.bc_qks(p, rep_len(as.double(n), len), data, isTRUE(lower.tail), alternative, rule), p)
  if (!is.null(shape)) dim(out) <- shape
  out
}

check_steps <- function(v, what) {
  if (is.null(v)) return(numeric())
  if (!is.numeric(v)) stop(sprintf("'%s' must be numeric", what))
  if (anyNA(v)) stop(sprintf("'%s' contains NA values", what))
  as.double(v)
}

ecdf_crossing <- function(n, g_steps, h_steps = numeric()) {
  check_one_size(n)
  .bc_band(n, check_steps(g_steps, "g_steps"), check_steps(h_steps, "h_steps"))$crossing
}

ecdf_noncrossing <- function(n, g_steps, h_steps = numeric()) {
  check_one_size(n)
  .bc_band(n, check_steps(g_steps, "g_steps"), check_steps(h_steps, "h_steps"))$noncrossing
}
