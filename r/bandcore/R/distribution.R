# Hypothesised distributions as the C++ library sees them: a list with a `kind` and its data
# (see src/bandcore_glue.cpp), of class "bandcore_distribution". Every constructor hands the
# list to the library once, so that bad input is refused where it is given.

new_distribution <- function(data, label) {
  info <- .bc_info(data)
  # What the library changed in reading it (probabilities normalised to 1, say).
  for (note in info$notes) warning(note, call. = FALSE)
  type <- if (info$continuous) "continuous" else if (info$discrete) "discrete" else "mixed"
  structure(c(data, list(label = label, jumps = info$jumps, continuous = info$continuous, type = type,
                      notes = info$notes)),
            class = "bandcore_distribution")
}

# The data handed to C++: the list without what the R side added.
distribution_data <- function(d) unclass(d)[setdiff(names(d), c("label", "jumps", "continuous", "type", "notes"))]

bandcore_distribution <- function(spec) {
  if (!is.character(spec) || length(spec) != 1L || is.na(spec))
    stop("'spec' must be one string such as \"poisson:4\" or \"normal:0,1\"")
  new_distribution(list(kind = "spec", spec = spec), spec)
}

# The library checks the atoms and probabilities (finite, distinct, positive, summing to 1, or
# near enough to be normalised, with a note) and keeps an atom too small to move F in double
# precision; R only puts the atoms in order.
discrete_distribution <- function(atoms, probs) {
  check_numbers(atoms, "atoms")
  check_numbers(probs, "probs")
  if (!length(atoms) || length(atoms) != length(probs)) stop("'atoms' and 'probs' must have the same, positive length")
  o <- order(atoms)
  new_distribution(list(kind = "discrete", atoms = as.double(atoms[o]), probs = as.double(probs[o])),
                   sprintf("discrete with %d atoms", length(atoms)))
}

# The discrete F with values F(atoms) (non-decreasing) at its atoms; the last value is 1 (what
# lies beyond the last atom is below the tail the library cuts too). An atom at which F does not
# rise in double precision stays an atom (the library's rule).
step_distribution <- function(atoms, values, label) {
  if (!length(atoms)) stop("the distribution has no atom of positive probability")
  values[length(values)] <- 1
  new_distribution(list(kind = "step", atoms = atoms, values = values), label)
}

mixed_distribution <- function(jumps, points) {
  if (missing(jumps) || is.null(jumps)) jumps <- data.frame(location = numeric(), bottom = numeric(), top = numeric())
  if (missing(points) || is.null(points)) points <- data.frame(x = numeric(), F = numeric())
  jumps <- as.data.frame(jumps)
  points <- as.data.frame(points)
  if (ncol(jumps) != 3L) stop("'jumps' needs three columns: location, F(location-), F(location)")
  if (ncol(points) != 2L) stop("'points' needs two columns: x and F(x)")
  for (j in seq_len(3L)) check_numbers(jumps[[j]], "jumps")
  for (j in seq_len(2L)) check_numbers(points[[j]], "points")
  new_distribution(list(kind = "mixed",
                        jump_location = as.double(jumps[[1L]]), jump_bottom = as.double(jumps[[2L]]),
                        jump_top = as.double(jumps[[3L]]),
                        point_x = as.double(points[[1L]]), point_F = as.double(points[[2L]])),
                   sprintf("mixed with %d jumps and %d points", nrow(jumps), nrow(points)))
}

print.bandcore_distribution <- function(x, ...) {
  cat(sprintf("bandcore distribution: %s (%s, %d jumps)\n", x$label, x$type, nrow(x$jumps)))
  invisible(x)
}

check_numbers <- function(v, what) {
  if (!is.numeric(v)) stop(sprintf("'%s' must be numeric", what))
  if (anyNA(v)) stop(sprintf("'%s' contains NA values", what))
  invisible(v)
}

# R's discrete distribution functions, all on the whole numbers 0, 1, ..., that the library
# has no family of: tabulated here from R's own functions.
discrete_names <- c("psignrank", "pwilcox")

# R's distribution functions known to the library (its families, continuous_families below, and
# discrete_names), passed by name ("ppois") or as the function itself (ppois, the way ks.test
# users write it).
known_function_name <- function(f) {
  for (name in c(names(continuous_families), discrete_names))
    if (identical(f, get(name, envir = asNamespace("stats")))) return(name)
  NULL
}

# A discrete R distribution on the whole numbers from its distribution function, listed by the
# library as it lists its own families (from the median, its "q" function's, until less than
# the tail it cuts is left).
discrete_from_name <- function(name, args) {
  call <- function(prefix, first, more = list()) {
    f <- get(sub("^p", prefix, name), mode = "function")
    suppressWarnings(as.double(do.call(f, c(list(first), args, more))))
  }
  median <- call("q", 0.5)
  if (length(median) != 1L) stop(sprintf("%s: invalid parameters", name))
  label <- sprintf("%s(%s)", name, paste(vapply(args, format, ""), collapse = ", "))
  new_distribution(.bc_whole_number_law(function(k) call("p", k), function(k) call("p", k, list(lower.tail = FALSE)),
                                        median, name), label)
}

format_number <- function(v) sprintf("%.17g", v)

# The library's own continuous families, with R's parameters in R's order and defaults. Each
# entry gives the library's family and the function mapping R's parameters to its own; a call
# with an argument the mapping does not know (ncp, lower.tail, ...) is left to the general path.
continuous_families <- list(
  pnorm = list("normal", function(mean = 0, sd = 1) c(mean, sd)),
  pexp = list("exponential", function(rate = 1) rate),
  punif = list("uniform", function(min = 0, max = 1) c(min, max)),
  pgamma = list("gamma", function(shape, rate = 1, scale = 1 / rate) c(shape, scale)),
  pbeta = list("beta", function(shape1, shape2) c(shape1, shape2)),
  plnorm = list("lognormal", function(meanlog = 0, sdlog = 1) c(meanlog, sdlog)),
  pweibull = list("weibull", function(shape, scale = 1) c(shape, scale)),
  pchisq = list("chi-squared", function(df) df),
  pt = list("student-t", function(df) df),
  plogis = list("logistic", function(location = 0, scale = 1) c(location, scale)),
  pcauchy = list("cauchy", function(location = 0, scale = 1) c(location, scale)),
  # The discrete ones, on the whole numbers: the library lists their supports.
  ppois = list("poisson", function(lambda) lambda),
  pbinom = list("binomial", function(size, prob) c(size, prob)),
  pgeom = list("geometric", function(prob) prob),
  pnbinom = list("negative-binomial", function(size, prob, mu) c(size, if (missing(prob)) size / (size + mu) else prob)),
  phyper = list("hypergeometric", function(m, n, k) c(m + n, m, k)))

continuous_spec <- function(name, args) {
  family <- continuous_families[[name]]
  if (is.null(family)) return(NULL)
  known <- names(formals(family[[2L]]))
  given <- names(args)
  if (is.null(given)) given <- rep("", length(args))
  if (length(args) > length(known) || any(given != "" & !given %in% known)) return(NULL)
  p <- tryCatch(do.call(family[[2L]], args), error = function(e) NULL)
  if (is.null(p)) {
    if (name %in% c("pnorm", "pexp", "punif")) stop(sprintf("%s: the parameters must be numbers", name))
    if (name %in% c("ppois", "pbinom", "pgeom", "pnbinom", "phyper"))
      stop(sprintf("%s: give its parameters as numbers (%s)", name,
                   paste(names(formals(family[[2L]])), collapse = ", ")))
    return(NULL)
  }
  if (!is.numeric(p) || anyNA(p)) stop(sprintf("%s: the parameters must be numbers", name))
  new_distribution(list(kind = "spec", spec = paste0(family[[1L]], ":", paste(format_number(p), collapse = ","))),
                   sprintf("%s(%s)", name, paste(format(p), collapse = ", ")))
}

# A stepfun (an ecdf of a reference sample, say) as a discrete F: its knots where it rises.
discrete_from_stepfun <- function(f) {
  e <- environment(f)
  if (!is.null(e$f) && e$f != 0) stop("'y': a step function used as F must be right-continuous (f = 0)")
  if (!isTRUE(all.equal(e$yleft, 0)) || !isTRUE(all.equal(e$yright, 1)))
    stop("'y': a step function used as F must rise from 0 to 1")
  x <- knots(f)
  v <- f(x)
  if (anyNA(v) || any(v < 0 | v > 1) || is.unsorted(v)) stop("'y': a step function used as F must be non-decreasing in [0, 1]")
  # A step function's atoms are the knots where it rises: it holds no mass at the others.
  rises <- diff(c(0, v)) > 0
  step_distribution(as.double(x[rises]), as.double(v[rises]), sprintf("step function with %d jumps", sum(rises)))
}

# Resolves the `y, ...` of exact.ks.test, pks and qks into a distribution. A continuous F
# known only as an R function is returned as list(fun = F) for the caller to evaluate at the
# sample (pks and qks need no more: under a continuous F the law of D_n is free of F).
resolve_distribution <- function(y, args) {
  if (inherits(y, "bandcore_distribution")) {
    if (length(args)) stop("no further arguments are taken with a bandcore distribution object")
    return(y)
  }
  if (inherits(y, "stepfun")) {
    if (length(args)) stop("no further arguments are taken with a step function 'y'")
    return(discrete_from_stepfun(y))
  }
  if (is.character(y)) {
    if (length(y) != 1L || is.na(y)) stop("'y' must be one name of a distribution function")
    if (y %in% discrete_names) return(discrete_from_name(y, args))
    spec <- continuous_spec(y, args)
    if (!is.null(spec)) return(spec)
    fun <- tryCatch(get(y, mode = "function"), error = function(e) NULL)
    if (is.null(fun)) stop(sprintf("unknown distribution function '%s'", y))
    return(list(fun = fun, args = args, label = y))
  }
  if (is.function(y)) {
    name <- known_function_name(y)
    if (!is.null(name)) return(resolve_distribution(name, args))
    return(list(fun = y, args = args, label = "function"))
  }
  if (is.numeric(y)) stop("'y' is numeric: a second sample is taken by exact.ks.test only; pass a distribution function")
  stop("'y' must be a distribution function: a name such as \"ppois\", a function, a step function or a bandcore distribution")
}

# How to pass a discrete F, for the library's message on a function that jumps.
how_to_pass_discrete <- paste("give a discrete F by name with its parameters (\"ppois\", 4), as a step function",
                              "(stepfun, ecdf) or as discrete_distribution(atoms, probs)")

# An F given as an R function that jumps at the sample values (the library's rule) is the step
# function on the whole numbers it is; one that does not stays as it was given.
stepped_function <- function(r, x) {
  f <- function(points) as.double(do.call(r$fun, c(list(points), r$args)))
  data <- .bc_discrete_from_function(as.double(x), f, how_to_pass_discrete)
  if (is.null(data)) return(r)
  new_distribution(data, sprintf("step function on the whole numbers with %d atoms", length(data$atoms)))
}

# A continuous F given as an R function, evaluated at the distinct sample values.
values_from_function <- function(r, x) {
  ux <- sort(unique(x))
  Fx <- do.call(r$fun, c(list(ux), r$args))
  if (!is.numeric(Fx) || length(Fx) != length(ux))
    stop("'y' did not return one number per sample value: it is not a distribution function")
  .bc_require_distribution_values(as.double(ux), as.double(Fx))
  list(kind = "values", x = as.double(ux), Fx = as.double(Fx))
}

# The alternative in R's spelling, by the library's one rule on the names: "two.sided" (or
# "two-sided"), "less", "greater" in any case, or any start of one ("t", "g", "l", "gr");
# the unchanged default vector is its first entry, as match.arg takes it.
alternative_name <- function(alternative) {
  if (identical(alternative, c("two.sided", "less", "greater"))) return("two.sided")
  if (!is.character(alternative) || length(alternative) != 1L || is.na(alternative))
    stop("'alternative' must be one string: \"two.sided\", \"less\" or \"greater\"", call. = FALSE)
  .bc_alternative(alternative)
}
