# The exact Kolmogorov-Smirnov test and the law of its statistic.

exact.ks.test <- function(x, ...) UseMethod("exact.ks.test")

exact.ks.test.default <- function(x, y, ..., alternative = c("two.sided", "less", "greater"),
                                  exact = NULL, estimate = FALSE, B = 10000, seed = 1,
                                  nan.policy = c("omit", "raise", "propagate")) {
  alternative <- alternative_name(alternative)
  nan.policy <- match.arg(nan.policy)
  given_exact <- !is.null(exact)
  exact <- exact_choice(exact)
  DNAME <- deparse1(substitute(x))
  x <- sample_by_policy(numeric_sample(x), nan.policy)
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function or a second sample")
  if (estimate_choice(estimate)) {
    if (is.null(x)) return(missing_htest(DNAME, alternative))
    return(estimated_test(x, y, list(...), alternative, given_exact, B, seed, NULL, DNAME))
  }
  if (is.numeric(y)) {
    if (length(list(...))) stop("no further arguments are taken with a second sample 'y'")
    DNAME <- paste(DNAME, "and", deparse1(substitute(y)))  # before y is replaced by its values
    y <- sample_by_policy(y, nan.policy)
    if (is.null(x) || is.null(y)) return(missing_htest(DNAME, alternative))
    res <- if (exact) .bc_test_2samp(as.double(x), as.double(y), alternative)
           else .bc_test_2samp_asymptotic(as.double(x), as.double(y), alternative)
    return(two_sample_htest(res, DNAME, exact))
  }

  # D^+ = sup (F_n - F) for "greater", D^- = sup (F - F_n) for "less", as in ks.test.
  statistic_name <- c(two.sided = "D", greater = "D^+", less = "D^-")[[alternative]]

  if (is.null(x)) return(missing_htest(DNAME, alternative))
  h <- hypothesis_for_sample(y, list(...), x)
  r <- h$r
  data <- h$data
  kind <- h$kind
  res <- if (exact) .bc_test(as.double(x), data, alternative) else .bc_test_asymptotic(as.double(x), data, alternative)
  # What the library found about the fit of x to F (values off the atoms of a discrete F,
  # outside the support, ties under a continuous F) and F's notes, each as an R warning.
  for (w in res$warnings) warning(w, call. = FALSE)
  # An R function is taken as a continuous F: ties may mean it has jumps the library cannot see.
  if (!inherits(r, "bandcore_distribution") && res$diagnostics$ties > 0)
    warning("if F has jumps, give it as a step function or a bandcore distribution", call. = FALSE)
  if (isTRUE(res$underflow))
    warning(.bc_underflow_sentence(), call. = FALSE)
  structure(list(statistic = setNames(res$statistic, statistic_name),
                 p.value = res$p.value,
                 alternative = c(two.sided = "two-sided",
                                 less = "the CDF of x lies below the null hypothesis",
                                 greater = "the CDF of x lies above the null hypothesis")[[alternative]],
                 method = one_sample_method(kind, exact),
                 data.name = DNAME,
                 exact = exact,
                 location = res$location,
                 sign = res$sign,
                 diagnostics = res$diagnostics[setdiff(names(res$diagnostics), "warnings")],
                 underflow = res$underflow,
                 warnings = res$warnings),
            class = "htest")
}

# F for the test of the sample x: y resolved with its arguments, as the library's distribution
# (an R function that jumps at the sample's values is the step function it is) or as a
# continuous function's values at x; with the kind of F for the htest's method.
hypothesis_for_sample <- function(y, args, x) {
  r <- resolve_distribution(y, args)
  if (!inherits(r, "bandcore_distribution")) r <- stepped_function(r, x)  # an F that jumps is no continuous F
  if (inherits(r, "bandcore_distribution")) return(list(r = r, data = distribution_data(r), kind = paste(r$type, "F")))
  list(r = r, data = values_from_function(r, x), kind = "continuous F")
}

# x as a numeric sample: R's NA is logical, so c(NA, NA) is a sample of missing values, not
# a vector of another type.
numeric_sample <- function(x, what = "x") {
  if (is.logical(x) && all(is.na(x))) return(as.double(x))
  if (!is.numeric(x)) stop(sprintf("'%s' must be a numeric vector", what))
  x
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
                 data.name = data_name, exact = NA),
            class = "htest")
}

# The library's two-sample result as an htest in ks.test's words: "greater" is
# D^+ = sup (F_x - F_y), the CDF of x above that of y, the library's meaning too.
two_sample_htest <- function(res, data_name, exact = TRUE) {
  for (w in res$warnings) warning(w, call. = FALSE)  # exact = FALSE with ties: conservative
  if (isTRUE(res$underflow))
    warning(.bc_underflow_sentence(), call. = FALSE)
  alternative <- c(`two-sided` = "two.sided", less = "less", greater = "greater")[[res$alternative]]
  structure(list(statistic = setNames(res$statistic, c(two.sided = "D", greater = "D^+", less = "D^-")[[alternative]]),
                 p.value = res$p.value,
                 alternative = c(two.sided = "two-sided",
                                 less = "the CDF of x lies below that of y",
                                 greater = "the CDF of x lies above that of y")[[alternative]],
                 method = paste0(if (exact) "Exact" else "Asymptotic", " two-sample Kolmogorov-Smirnov test",
                                 if (isTRUE(res$ties)) " (with ties)" else "",
                                 if (exact) "" else asymptotic_note(if (isTRUE(res$ties)) "ties" else "continuous")),
                 data.name = data_name,
                 exact = exact,
                 location = res$location,
                 sign = res$sign,
                 ties = res$ties,
                 underflow = res$underflow,
                 warnings = res$warnings),
            class = "htest")
}

# ks.test's `exact`: NULL or TRUE the exact p-value (always available here), FALSE the limiting law.
exact_choice <- function(exact) {
  if (is.null(exact)) return(TRUE)
  if (!is.logical(exact) || length(exact) != 1L || is.na(exact)) stop("'exact' must be NULL, TRUE or FALSE")
  exact
}

# The htest's method: the kind of F, and with exact = FALSE what the p-value is.
one_sample_method <- function(kind, exact) {
  if (exact) return(sprintf("Exact one-sample Kolmogorov-Smirnov test (%s)", kind))
  sprintf("Asymptotic one-sample Kolmogorov-Smirnov test (%s)%s", kind,
          asymptotic_note(if (kind == "continuous F") "continuous" else "jumps"))
}

asymptotic_note <- function(case) {
  paste0("; exact = FALSE: the p-value of the limiting law",
         switch(case, continuous = "",
                jumps = ", conservative for an F with jumps",
                ties = ", conservative with ties"))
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

# The one-sample test of counted data: a table (its names the values), or values with counts.
ks.counts <- function(x, y, ..., counts = NULL, alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  DNAME <- deparse1(substitute(x))
  if (is.null(counts)) {
    if (!inherits(x, "table") || length(dim(x)) != 1L)
      stop("'x' must be a one-way table, or values with their 'counts'")
    values <- suppressWarnings(as.numeric(names(x)))
    if (anyNA(values)) stop("the names of the table 'x' must be numbers")
    counts <- as.vector(x)
  } else {
    values <- x
  }
  check_numbers(values, "values")
  check_numbers(counts, "counts")
  statistic_name <- c(two.sided = "D", greater = "D^+", less = "D^-")[[alternative]]
  h <- hypothesis_for_sample(y, list(...), as.double(values))
  res <- .bc_test_counts(as.double(values), as.double(counts), h$data, alternative)
  for (w in res$warnings) warning(w, call. = FALSE)
  if (isTRUE(res$underflow))
    warning(.bc_underflow_sentence(), call. = FALSE)
  structure(list(statistic = setNames(res$statistic, statistic_name),
                 p.value = res$p.value,
                 alternative = c(two.sided = "two-sided",
                                 less = "the CDF of x lies below the null hypothesis",
                                 greater = "the CDF of x lies above the null hypothesis")[[alternative]],
                 method = one_sample_method(h$kind, TRUE),
                 data.name = DNAME,
                 exact = TRUE,
                 location = res$location,
                 sign = res$sign,
                 diagnostics = res$diagnostics[setdiff(names(res$diagnostics), "warnings")],
                 underflow = res$underflow,
                 warnings = res$warnings),
            class = "htest")
}

# The law of D_n for the pks/qks functions: a distribution object, or any continuous F.
law_data <- function(y, args) {
  if (missing(y)) return(list(kind = "spec", spec = "uniform:0,1"))
  r <- resolve_distribution(y, args)
  if (inherits(r, "bandcore_distribution")) distribution_data(r) else list(kind = "spec", spec = "uniform:0,1")
}

# R's side of a sample size: numbers; the library checks the values.
check_size <- function(n) {
  if (!is.numeric(n)) stop("'n' must be a whole number")
  n
}

# The library answers NaN where a probability is not one (R's convention, as in qbinom).
nan_warning <- function(out, given) {
  if (any(is.nan(out) & !is.na(given))) warning("NaNs produced", call. = FALSE)
  out
}

# R's recycling in its p and q functions: every vector argument (q or p, n, and the
# distribution's numeric parameters, as in ppois(q, lambda = 1:3)) is recycled to the longest
# (none if one is empty); the result has the attributes (names, dim) of q or p if it has that
# length, else of n.
recycled_length <- function(vectors) if (any(lengths(vectors) == 0L)) 0L else max(lengths(vectors))

recycled <- function(out, a, b) {
  len <- length(out)
  from <- if (length(a) == len) a else b
  if (length(from) != len) return(out)
  if (!is.null(dim(from))) {
    dim(out) <- dim(from)
    dimnames(out) <- dimnames(from)
  } else if (!is.null(names(from))) {
    names(out) <- names(from)
  }
  out
}

# The distribution's numeric parameters of more than one value (those that recycle).
vector_parameters <- function(args) vapply(args, function(a) is.numeric(a) && length(a) != 1L, NA)

# The laws behind the entries 1..len: one per distinct combination of the recycled parameters,
# as list(index, data).
recycled_laws <- function(y, args, len) {
  if (is.null(y)) return(list(list(index = seq_len(len), data = law_data())))
  vary <- vector_parameters(args)
  if (!any(vary)) return(list(list(index = seq_len(len), data = law_data(y, args))))
  values <- lapply(args[vary], function(v) rep_len(v, len))
  key <- do.call(paste, c(lapply(values, format_number), sep = "\r"))
  lapply(split(seq_len(len), factor(key, unique(key))), function(index) {
    one <- args
    one[vary] <- lapply(values, `[`, index[1L])
    list(index = index, data = law_data(y, one))
  })
}

# f(index, data) over the laws of recycled_laws, into one vector of length len.
over_recycled_laws <- function(y, args, len, f) {
  out <- numeric(len)
  for (law in recycled_laws(y, args, len)) out[law$index] <- f(law$index, law$data)
  out
}

pks <- function(q, n, y, ..., lower.tail = TRUE, log.p = FALSE,
                alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  if (!is.numeric(q)) stop("'q' must be numeric")
  check_size(n)
  args <- list(...)
  if (missing(y)) y <- NULL
  len <- recycled_length(c(list(q, n), args[vector_parameters(args)]))
  if (!len) return(numeric())
  qs <- rep_len(as.double(q), len)
  ns <- rep_len(as.double(n), len)
  # Values of q off [0, 1] are the library's too: P(D_n < q) is 0 below 0 and 1 above 1.
  out <- over_recycled_laws(y, args, len, function(i, data)
    .bc_pks(qs[i], ns[i], data, isTRUE(lower.tail), isTRUE(log.p), alternative))
  recycled(out, q, n)
}

qks <- function(p, n, y, ..., lower.tail = TRUE, log.p = FALSE,
                alternative = c("two.sided", "less", "greater"), rule = c("attained", "infimum")) {
  alternative <- alternative_name(alternative)
  rule <- match.arg(rule)
  if (!is.numeric(p)) stop("'p' must be numeric")
  check_size(n)
  args <- list(...)
  if (missing(y)) y <- NULL
  len <- recycled_length(c(list(p, n), args[vector_parameters(args)]))
  if (!len) return(numeric())
  given <- rep_len(as.double(p), len)
  ns <- rep_len(as.double(n), len)
  upper <- !isTRUE(lower.tail)
  level <- given
  if (isTRUE(log.p)) {
    # A log probability near 0 keeps its digits as the other tail: P = exp(lp) is 1 - (-expm1(lp)).
    level <- if (upper) exp(given) else -expm1(given)
    upper <- TRUE
  }
  out <- over_recycled_laws(y, args, len, function(i, data)
    .bc_qks(level[i], ns[i], data, !upper, alternative, rule))
  recycled(nan_warning(out, given), p, n)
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
