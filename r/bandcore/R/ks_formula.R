# The formula method of exact.ks.test, as stats::ks.test's (R >= 4.1): y ~ 1 tests y against the
# distribution given in `...`, y ~ g compares the two groups of a factor with two levels.

exact.ks.test.formula <- function(formula, data, subset, na.action, ...) {
  if (missing(formula) || !inherits(formula, "formula") || length(formula) != 3L)
    stop("'formula' missing or incorrect")
  rhs <- formula[[3L]]
  one_sample <- identical(rhs, 1) || identical(rhs, 1L)
  if (!one_sample && length(attr(terms(formula[-2L]), "term.labels")) != 1L)
    stop("'formula' missing or incorrect: give y ~ 1 or y ~ g, g a factor with two levels")
  m <- match.call(expand.dots = FALSE)
  # exact.ks.test(y ~ 1, data, "pnorm") would take "pnorm" for `subset`, which comes before `...`
  # as in every formula method: say so rather than test a subset.
  if (!is.null(m$subset)) {
    chosen <- tryCatch(eval(m$subset, if (!missing(data)) as.data.frame(data), parent.frame()),
                       error = function(e) NULL)
    if (is.character(chosen) || is.function(chosen) || inherits(chosen, "bandcore_distribution"))
      stop("the third argument of the formula method is 'subset': pass the distribution as y = ..., e.g. exact.ks.test(v ~ 1, data, y = \"pnorm\")")
  }
  if (is.matrix(eval(m$data, parent.frame()))) m$data <- as.data.frame(data)
  m[[1L]] <- quote(stats::model.frame)
  m$... <- NULL
  mf <- eval(m, parent.frame())
  data_name <- paste(names(mf), collapse = " by ")
  response <- attr(attr(mf, "terms"), "response")
  values <- mf[[response]]
  if (one_sample) {
    res <- exact.ks.test(x = values, ...)
    res$alternative <- sub("the CDF of x", sprintf("the CDF of %s", data_name), res$alternative, fixed = TRUE)
  } else {
    g <- factor(mf[[-response]])
    if (nlevels(g) != 2L) stop("grouping factor must have exactly 2 levels")
    groups <- split(values, g)
    res <- exact.ks.test(x = groups[[1L]], y = groups[[2L]], ...)
    res$alternative <- sub("that of y", sprintf("that of %s", levels(g)[2L]),
                           sub("the CDF of x", sprintf("the CDF of %s", levels(g)[1L]), res$alternative,
                               fixed = TRUE), fixed = TRUE)
    res$response <- names(mf)[response]
    res$groups <- levels(g)
  }
  res$data.name <- data_name
  res
}
