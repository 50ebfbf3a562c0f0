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
    if (is.null(x)) return(missing_htest("D", alternative, bootstrap_method, DNAME))
    return(estimated_test(x, y, list(...), alternative, given_exact, B, seed, NULL, DNAME))
  }
  if (is.numeric(y)) {
    if (length(list(...))) stop("no further arguments are taken with a second sample 'y'")
    DNAME <- paste(DNAME, "and", deparse1(substitute(y)))  # before y is replaced by its values
    y <- sample_by_policy(y, nan.policy)
    if (is.null(x) || is.null(y))
      return(missing_htest(side_name("D", alternative), alternative, two_sample_method(exact, FALSE), DNAME, "two"))
    res <- .bc_two_sample_test(as.double(x), as.double(y), "ks", alternative, exact)
    return(two_sample_htest(res, DNAME, exact))
  }
  if (is.null(x))
    return(missing_htest(side_name("D", alternative), alternative, "Exact one-sample Kolmogorov-Smirnov test", DNAME))
  h <- hypothesis_for_sample(y, list(...), x)
  res <- if (exact) .bc_test(as.double(x), h$data, alternative) else .bc_test_asymptotic(as.double(x), h$data, alternative)
  # An R function is taken as a continuous F: ties may mean it has jumps the library cannot see.
  notes <- if (!inherits(h$r, "bandcore_distribution") && res$diagnostics$ties > 0)
    paste0("if F has jumps, ", how_to_pass_discrete) else character()
  test_htest(res, side_name("D", alternative), alternative, one_sample_method(h$kind, exact), DNAME, exact,
             notes = notes)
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

# The library's two-sample result as an htest in ks.test's words: "greater" is
# D^+ = sup (F_x - F_y), the CDF of x above that of y, the library's meaning too.
two_sample_htest <- function(res, data_name, exact = TRUE) {
  alternative <- c(`two-sided` = "two.sided", less = "less", greater = "greater")[[res$alternative]]
  # (With ties and exact = FALSE the library's warning says the limiting law is conservative.)
  test_htest(res, side_name("D", alternative), alternative, two_sample_method(exact, isTRUE(res$ties)), data_name,
             exact, samples = "two", extra = list(ties = res$ties))
}

two_sample_method <- function(exact, ties) {
  paste0(if (exact) "Exact" else "Asymptotic", " two-sample Kolmogorov-Smirnov test", if (ties) " (with ties)" else "",
         if (exact) "" else asymptotic_note(if (ties) "ties" else "continuous"))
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
  h <- hypothesis_for_sample(y, list(...), as.double(values))
  res <- .bc_test_counts(as.double(values), as.double(counts), h$data, alternative)
  test_htest(res, side_name("D", alternative), alternative, one_sample_method(h$kind, TRUE), DNAME)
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

# The course of every p and q function: R's checks of q (or p) and n, their recycling with the
# distribution's vector parameters, and f(values, sizes, data) of the library once per law.
over_law_arguments <- function(v, what, n, y, args, f) {
  if (!is.numeric(v)) stop(sprintf("'%s' must be numeric", what))
  check_size(n)
  len <- recycled_length(c(list(v, n), args[vector_parameters(args)]))
  if (!len) return(numeric())
  vs <- rep_len(as.double(v), len)
  ns <- rep_len(as.double(n), len)
  recycled(over_recycled_laws(y, args, len, function(i, data) f(vs[i], ns[i], data)), v, n)
}

# ... of a q function: f(levels, sizes, data, lower) gives the quantile (lower) or the isf at
# the levels. A log probability near 0 keeps its digits as the other tail: P = exp(lp) is
# 1 - (-expm1(lp)), the isf at -expm1(lp). NaN where the library finds no probability, with R's
# warning (as in qbinom).
quantile_over_law_arguments <- function(p, n, y, args, lower.tail, log.p, f) {
  upper <- !isTRUE(lower.tail)
  level_of <- function(given) if (!isTRUE(log.p)) given else if (upper) exp(given) else -expm1(given)
  lower <- !upper && !isTRUE(log.p)
  nan_seen <- FALSE
  out <- over_law_arguments(p, "p", n, y, args, function(ps, ns, data) {
    got <- f(level_of(ps), ns, data, lower)
    if (any(is.nan(got) & !is.na(ps))) nan_seen <<- TRUE
    got
  })
  if (nan_seen) warning("NaNs produced", call. = FALSE)
  out
}

pks <- function(q, n, y, ..., lower.tail = TRUE, log.p = FALSE,
                alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  # Values of q off [0, 1] are the library's too: P(D_n < q) is 0 below 0 and 1 above 1.
  over_law_arguments(q, "q", n, if (missing(y)) NULL else y, list(...), function(qs, ns, data)
    .bc_pks(qs, ns, data, isTRUE(lower.tail), isTRUE(log.p), alternative))
}

qks <- function(p, n, y, ..., lower.tail = TRUE, log.p = FALSE,
                alternative = c("two.sided", "less", "greater"), rule = c("attained", "infimum")) {
  alternative <- alternative_name(alternative)
  rule <- match.arg(rule)
  quantile_over_law_arguments(p, n, if (missing(y)) NULL else y, list(...), lower.tail, log.p,
                              function(levels, ns, data, lower) .bc_qks(levels, ns, data, lower, alternative, rule))
}

check_steps <- function(v, what) if (is.null(v)) numeric() else as.double(check_numbers(v, what))

ecdf_crossing <- function(n, g_steps, h_steps = numeric()) {
  check_one_size(n)
  .bc_band(n, check_steps(g_steps, "g_steps"), check_steps(h_steps, "h_steps"))$crossing
}

ecdf_noncrossing <- function(n, g_steps, h_steps = numeric()) {
  check_one_size(n)
  .bc_band(n, check_steps(g_steps, "g_steps"), check_steps(h_steps, "h_steps"))$noncrossing
}
