# Critical values, the confidence band around the ECDF and the exact power.

# R's side of a level and a sample size: one number each; the library checks their values.
check_level <- function(alpha) {
  if (!is.numeric(alpha) || length(alpha) != 1L) stop("'alpha' must be one number in (0, 1)")
  as.double(alpha)
}

check_one_size <- function(n) {
  check_size(n)
  if (length(n) != 1L) stop("'n' must be one whole number")
  as.double(n)
}

ks.critical <- function(n, alpha, y, ..., alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  n <- check_one_size(n)
  alpha <- check_level(alpha)
  data <- if (missing(y)) law_data() else law_data(y, list(...))
  res <- .bc_critical(n, alpha, data, alternative)
  structure(res, class = "ks_critical")
}

print.ks_critical <- function(x, digits = getOption("digits"), ...) {
  cat(sprintf("critical value %s, P(D >= value) = %s%s\n", format(x$value, digits = digits),
              format(x$probability, digits = digits), if (x$attainable) "" else " (no value is rare enough)"))
  cat(x$description, "\n", sep = "")
  invisible(x)
}

ks.band <- function(x, y, ..., alpha = 0.05, nan.policy = c("omit", "raise")) {
  # The library's policy on missing values, as the tests': NA dropped with a notice, or refused.
  x <- sample_by_policy(numeric_sample(x), match.arg(nan.policy))
  alpha <- check_level(alpha)
  if (!missing(y) && is.numeric(y))
    stop("'y' is the hypothesised F, as in exact.ks.test; give the level by name: ks.band(x, alpha = 0.1)", call. = FALSE)
  b <- .bc_confidence_band(as.double(x), alpha)
  acceptance <- if (missing(y)) NULL else acceptance_band(as.double(x), alpha, y, list(...))
  structure(data.frame(x = b$x, ecdf = b$ecdf, lower = b$lower, upper = b$upper),
            d = b$d, alpha = b$alpha, upper_below_first = b$upper_below_first, acceptance = acceptance,
            class = c("ks_band", "data.frame"))
}

# Where the pictures of a band end: 5% of the sample's span beyond its smallest and largest values.
band_window <- function(v) {
  span <- diff(range(v))
  if (span == 0) span <- 1
  c(min(v) - 0.05 * span, max(v) + 0.05 * span)
}

# The library's acceptance band of the test of x against F at level alpha (F -+ d_alpha, clipped
# to [0, 1]) as a step table over the picture's window: F's jumps there and, where F is not
# purely discrete, 1001 points between them; on [x[i], x[i+1]) F is about F[i] and the band
# (lower[i], upper[i]). A continuous F given as an R function is given by its values there.
acceptance_band <- function(x, alpha, y, args) {
  h <- hypothesis_for_sample(y, args, x)
  window <- band_window(x)
  known <- inherits(h$r, "bandcore_distribution")
  grid <- seq(window[1L], window[2L], length.out = 1001L)
  points <- if (known) {
    jumps <- h$r$jumps$location
    sort(unique(c(window, jumps[jumps >= window[1L] & jumps <= window[2L]], if (h$r$type != "discrete") grid)))
  } else grid
  data <- if (known) distribution_data(h$r) else values_from_function(h$r, points)
  b <- .bc_acceptance_band(length(x), alpha, data, points)
  structure(data.frame(x = b$x, F = b$cdf, lower = b$lower, upper = b$upper), d = b$d)
}

plot.ks_band <- function(x, band = c("confidence", "acceptance"), xlab = "x", ylab = "probability", main = NULL,
                         col = "black", band.col = "grey40", F.col = "#1f77b4", ...) {
  band <- match.arg(band)
  acceptance <- attr(x, "acceptance")
  if (band == "acceptance" && is.null(acceptance))
    stop("band = \"acceptance\" needs F: make the band with ks.band(x, alpha, y, ...)", call. = FALSE)
  d <- if (band == "acceptance") attr(acceptance, "d") else attr(x, "d")
  if (is.null(main)) main <- sprintf(if (band == "acceptance") "ECDF, F and the exact %g%% acceptance band, d = %.4g"
                                     else "ECDF and the exact %g%% confidence band, d = %.4g", 100 * (1 - attr(x, "alpha")), d)
  v <- x$x
  window <- band_window(v)
  graphics::plot(NA, xlim = window, ylim = c(0, 1), xlab = xlab, ylab = ylab, main = main, ...)
  # Each a step function: its value on [x[i], x[i+1]) (the last to the window's right edge). Left
  # of the first value the ECDF and the confidence band's lower bound are 0, its upper bound
  # upper_below_first.
  steps <- function(at, values, left, ...) graphics::lines(c(window[1L], at, window[2L]),
                                                           c(left, values, values[length(values)]), type = "s", ...)
  if (band == "confidence") {
    steps(v, x$upper, attr(x, "upper_below_first"), col = band.col, lty = 2)
    steps(v, x$lower, 0, col = band.col, lty = 2)
  } else {
    a <- acceptance
    steps(a$x, a$upper, a$upper[1L], col = F.col, lty = 2)
    steps(a$x, a$lower, a$lower[1L], col = F.col, lty = 2)
    steps(a$x, a$F, a$F[1L], col = F.col)
  }
  steps(v, x$ecdf, 0, col = col, lwd = 2)
  invisible(x)
}

# A distribution the library holds in full (not only at a sample), for ks.power.
full_distribution <- function(y, args, what) {
  r <- resolve_distribution(y, args)
  if (!inherits(r, "bandcore_distribution"))
    stop(sprintf(paste0("'%s': the power needs the whole distribution function; give a name the library ",
                        "knows (\"pnorm\", \"pgamma\", \"ppois\", ...), a step function or a bandcore ",
                        "distribution object, not an R function"), what))
  distribution_data(r)
}

# The course of ks.power and sup.power: R's checks, F and G as the library holds them, and
# f(n, values, F, G) of the library, in the shape of the values.
power_values <- function(n, v, what, y, args, true, true.args, f) {
  n <- check_one_size(n)
  if (!is.numeric(v) || !length(v)) stop(sprintf("'%s' must be numeric", what))
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function")
  if (missing(true)) stop("'true' is missing: give the distribution the data come from")
  if (!is.list(true.args)) stop("'true.args' must be a list")
  out <- f(n, as.double(v), full_distribution(y, args, "y"), full_distribution(true, true.args, "true"))
  if (!is.null(dim(v))) dim(out) <- dim(v)
  out
}

ks.power <- function(n, d, y, ..., true, true.args = list(),
                     alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  power_values(n, d, "d", y, list(...), true, true.args, function(n, d, F, G) .bc_power(n, d, F, G, alternative))
}
