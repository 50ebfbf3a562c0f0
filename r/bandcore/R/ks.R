# The exact Kolmogorov-Smirnov test and the law of its statistic.

exact.ks.test <- function(x, y, ..., alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  DNAME <- deparse1(substitute(x))
  if (!is.numeric(x)) stop("'x' must be a numeric vector")
  if (anyNA(x)) stop("'x' contains NA values; remove them first, e.g. x[!is.na(x)]")
  .bc_require_finite(as.double(x))
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function or a second sample")
  if (is.numeric(y)) {
    if (length(list(...))) stop("no further arguments are taken with a second sample 'y'")
    if (anyNA(y)) stop("'y' contains NA values; remove them first, e.g. y[!is.na(y)]")
    res <- .bc_test_2samp(as.double(x), as.double(y), alternative)
    return(two_sample_htest(res, paste(DNAME, "and", deparse1(substitute(y)))))
  }

  # D^+ = sup (F_n - F) for "greater", D^- = sup (F - F_n) for "less", as in ks.test.
  statistic_name <- c(two.sided = "D", greater = "D^+", less = "D^-")[[alternative]]

  r <- resolve_distribution(y, list(...))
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
  alternative <- alternative_name(alternative)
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
  alternative <- alternative_name(alternative)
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
  alternative <- alternative_name(alternative)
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
