# The KS test with estimated parameters: the parametric bootstrap of the library
# (bandcore::bootstrap_ks_test), which fits the family by maximum likelihood to the sample and
# to each of B samples drawn from the fit.

# R's distribution functions as the library's families (those of distribution.R).
fit_family_names <- function() vapply(continuous_families, `[[`, "", 1L)

# The family to fit, as the library names it ("normal", "binomial:10"): an R name or function
# from the list above, whose arguments may give only the parameters the family keeps fixed
# (pbinom's size), or a family of the library by its own name. Which families can be fitted,
# and what the fixed parameters must be, the library says.
fit_family <- function(y, args) {
  if (is.function(y)) {
    known <- Filter(function(name) identical(y, get(name, envir = asNamespace("stats"))), names(fit_family_names()))
    if (!length(known))
      stop("'y': with estimate = TRUE, give the family to fit by name (\"pnorm\", \"ppois\", \"normal\", ...)")
    y <- known[[1L]]
  }
  if (!is.character(y) || length(y) != 1L || is.na(y))
    stop("'y' must name the family to fit, such as \"pnorm\" or \"normal\"")
  if (!y %in% names(fit_family_names())) {
    if (length(args)) stop("no further arguments are taken with a family given by the library's name")
    return(y)
  }
  family <- fit_family_names()[[y]]
  if (y == "pbinom") {
    given <- names(args)
    if (is.null(given)) given <- rep("", length(args))
    if (length(args) != 1L || !given %in% c("", "size"))
      stop("pbinom: with estimate = TRUE give the number of trials 'size' alone (prob is estimated)")
    size <- args[[1L]]
    if (!is.numeric(size) || length(size) != 1L || is.na(size)) stop("pbinom: 'size' must be one number")
    return(paste0(family, ":", format_number(size)))
  }
  if (length(args)) stop(sprintf("%s: with estimate = TRUE the parameters are estimated: give none", y))
  family
}

estimate_choice <- function(estimate) {
  if (!is.logical(estimate) || length(estimate) != 1L || is.na(estimate)) stop("'estimate' must be TRUE or FALSE")
  estimate
}

# R's side of the bootstrap's counts: one number each; the library checks their ranges.
check_count <- function(v, what) {
  if (!is.numeric(v) || length(v) != 1L || is.na(v)) stop(sprintf("'%s' must be one whole number", what))
  as.double(v)
}

# R's side of `workers`: NULL for the library's default (every CPU), or one number.
check_workers <- function(workers) if (is.null(workers)) NULL else check_count(workers, "workers")

# The test of exact.ks.test(..., estimate = TRUE) and of bootstrap.ks.test.
estimated_test <- function(x, y, args, alternative, given_exact, B, seed, workers, data_name) {
  if (given_exact) stop("'exact' does not apply with estimate = TRUE: the p-value is the parametric bootstrap's")
  if (alternative != "two.sided") stop("the parametric bootstrap tests the two-sided D_n only")
  if (!is.numeric(x)) stop("'x' must be a numeric vector")
  family <- fit_family(y, args)
  res <- .bc_bootstrap(as.double(x), family, check_count(B, "B"), check_count(seed, "seed"),
                       check_workers(workers))
  # How x fits its fitted F (ties against a continuous fit, ...) is said as the other tests say it.
  # The estimated parameters, named by the library's family (binomial:10's n is given, not estimated).
  estimated <- seq_along(res$parameters) > res$fixed_parameters
  estimate <- setNames(res$parameters[estimated], res$parameter_names[estimated])
  test_htest(res, "D", "two.sided",
             sprintf("%s (%s fitted by maximum likelihood, B = %d)", bootstrap_method, res$family,
                     as.integer(res$replicates)),
             data_name, exact = FALSE, estimate = estimate,
             extra = list(fit = res$fitted, standard.error = res$standard_error, replicates = res$replicates,
                          seed = res$seed))
}

bootstrap_method <- "Parametric bootstrap Kolmogorov-Smirnov test"

bootstrap.ks.test <- function(x, y, ..., B = 10000, seed = 1, workers = NULL,
                              nan.policy = c("omit", "raise", "propagate")) {
  nan.policy <- match.arg(nan.policy)
  data_name <- deparse1(substitute(x))
  if (missing(y)) stop("'y' is missing: give the family to fit, such as \"pnorm\" or \"normal\"")
  x <- sample_by_policy(numeric_sample(x), nan.policy)
  if (is.null(x)) return(missing_htest("D", "two.sided", bootstrap_method, data_name))
  estimated_test(x, y, list(...), "two.sided", FALSE, B, seed, workers, data_name)
}
