# The exact tests of the sup statistics beyond KS (higher criticism, Berk-Jones, reversed
# Berk-Jones, Renyi) for continuous, discrete and mixed F, as htest objects like exact.ks.test.

exact.sup.test <- function(x, y, ..., statistic = c("bj", "hc", "rbj", "renyi", "renyi-upper", "ell"),
                           alternative = c("two.sided", "less", "greater"), range = NULL,
                           nan.policy = c("omit", "raise", "propagate")) {
  statistic <- match.arg(statistic)
  alternative <- alternative_name(alternative)
  nan.policy <- match.arg(nan.policy)
  DNAME <- deparse1(substitute(x))
  x <- sample_by_policy(numeric_sample(x), nan.policy)
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function")
  if (is.numeric(y)) stop("'y' must be a distribution function: exact.sup.test has no two-sample form")
  range <- check_range(range)
  registry <- bandcore_statistics()
  methods <- setNames(registry$title, registry$name)  # the library's titles of its statistics
  method <- sprintf("Exact one-sample %s test", methods[[statistic]])
  if (is.null(x)) return(missing_htest(statistic, alternative, method, DNAME))
  h <- hypothesis_for_sample(y, list(...), x)
  res <- .bc_sup_test(as.double(x), h$data, statistic, alternative, range)
  # The range is no `parameter` of the htest: broom's tidy() takes one number there.
  test_htest(res, res$statistic_name, alternative,  # the library's name of the statistic and side: "bj-"
             sprintf("%s (%s, sup over %s <= F <= %s)", method, h$kind, format(res$range[1L]), format(res$range[2L])),
             DNAME, extra = list(range = c(a = res$range[1L], b = res$range[2L]), level = res$level))
}

# The laws of the sup statistics, as pks, qks, ks.critical and ks.power are the KS law's. The
# statistic is any the library names ("bj", "hc", ...: its parser checks it), with its side
# (alternative) and range (NULL: the library's default for n).

check_statistic <- function(statistic) {
  if (!is.character(statistic) || length(statistic) != 1L || is.na(statistic))
    stop("'statistic' must be one name of a sup statistic, such as \"bj\" or \"hc\"", call. = FALSE)
  statistic
}

# R's side of a range: numbers (the library checks that there are two, and their values).
check_range <- function(range) {
  if (is.null(range)) return(NULL)
  if (!is.numeric(range)) stop("'range' must be NULL or c(a, b)", call. = FALSE)
  as.double(range)
}

psup <- function(q, n, y, ..., statistic = "bj", lower.tail = TRUE, log.p = FALSE,
                 alternative = c("two.sided", "less", "greater"), range = NULL) {
  alternative <- alternative_name(alternative)
  statistic <- check_statistic(statistic)
  range <- check_range(range)
  over_law_arguments(q, "q", n, if (missing(y)) NULL else y, list(...), function(qs, ns, data)
    .bc_psup(qs, ns, data, statistic, alternative, range, isTRUE(lower.tail), isTRUE(log.p)))
}

qsup <- function(p, n, y, ..., statistic = "bj", lower.tail = TRUE, log.p = FALSE,
                 alternative = c("two.sided", "less", "greater"), range = NULL, rule = c("attained", "infimum")) {
  alternative <- alternative_name(alternative)
  statistic <- check_statistic(statistic)
  range <- check_range(range)
  rule <- match.arg(rule)
  quantile_over_law_arguments(p, n, if (missing(y)) NULL else y, list(...), lower.tail, log.p,
                              function(levels, ns, data, lower)
                                .bc_qsup(levels, ns, data, statistic, alternative, range, lower, rule))
}

sup.critical <- function(n, alpha, y, ..., statistic = "bj", alternative = c("two.sided", "less", "greater"),
                         range = NULL, rule = c("attained", "infimum")) {
  alternative <- alternative_name(alternative)
  statistic <- check_statistic(statistic)
  range <- check_range(range)
  rule <- match.arg(rule)
  n <- check_one_size(n)
  alpha <- check_level(alpha)
  data <- if (missing(y)) law_data() else law_data(y, list(...))
  res <- .bc_sup_critical(n, alpha, data, statistic, alternative, range, rule)
  structure(res, class = c("sup_critical", "ks_critical"))
}

print.sup_critical <- function(x, digits = getOption("digits"), ...) {
  cat(sprintf("critical value %s of %s over %s <= F <= %s, P(%s >= value) = %s%s\n",
              format(x$value, digits = digits), x$statistic, format(x$range[1L], digits = digits),
              format(x$range[2L], digits = digits), x$statistic, format(x$probability, digits = digits),
              if (x$attainable) "" else " (no value is rare enough)"))
  cat(x$description, "\n", sep = "")
  invisible(x)
}

sup.power <- function(n, t, y, ..., true, true.args = list(), statistic = "bj",
                      alternative = c("two.sided", "less", "greater"), range = NULL) {
  alternative <- alternative_name(alternative)
  statistic <- check_statistic(statistic)
  range <- check_range(range)
  power_values(n, t, "t", y, list(...), true, true.args,
               function(n, t, F, G) .bc_sup_power(n, t, F, G, statistic, alternative, range))
}

# Many samples tested against one F by one sup statistic, on `workers` threads: the columns of
# a matrix or data frame, or the elements of a list. One row per sample, in their order and
# with their names; missing values as in exact.sup.test.
sup.test.batch <- function(x, y, ..., statistic = "bj", alternative = c("two.sided", "less", "greater"),
                           range = NULL, workers = NULL, nan.policy = c("omit", "raise", "propagate")) {
  alternative <- alternative_name(alternative)
  statistic <- check_statistic(statistic)
  range <- check_range(range)
  nan.policy <- match.arg(nan.policy)
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function")
  if (is.matrix(x)) x <- setNames(lapply(seq_len(ncol(x)), function(j) x[, j]), colnames(x))
  if (!is.list(x)) stop("'x' must be a matrix (one sample a column), a data frame or a list of samples")
  if (!length(x)) stop("'x' holds no samples")
  samples <- lapply(x, function(s) sample_by_policy(numeric_sample(s), nan.policy))
  kept <- !vapply(samples, is.null, NA)
  rows <- data.frame(n = NA_real_, statistic = NA_real_, p.value = NA_real_, location = NA_real_,
                     level = NA_real_, sign = NA_real_)[rep(1L, length(x)), ]
  rownames(rows) <- if (is.null(names(x))) NULL else names(x)
  if (any(kept)) {
    h <- hypothesis_for_sample(y, list(...), unlist(samples[kept]))
    res <- .bc_sup_test_batch(lapply(samples[kept], as.double), h$data, statistic, alternative, range,
                              check_workers(workers))
    for (w in unique(unlist(lapply(res, `[[`, "warnings")))) warning(w, call. = FALSE)
    for (field in c("n", "statistic", "location", "level", "sign"))
      rows[[field]][kept] <- vapply(res, function(r) as.double(r[[field]]), 0)
    rows$p.value[kept] <- vapply(res, `[[`, 0, "p.value")
    attr(rows, "statistic") <- res[[1L]]$statistic_name  # the library's name with its side: "bj-"
  }
  rows
}
