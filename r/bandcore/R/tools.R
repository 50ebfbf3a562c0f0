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

ks.band <- function(x, alpha = 0.05, nan.policy = c("omit", "raise")) {
  # The library's policy on missing values, as the tests': NA dropped with a notice, or refused.
  x <- sample_by_policy(numeric_sample(x), match.arg(nan.policy))
  alpha <- check_level(alpha)
  b <- .bc_confidence_band(as.double(x), alpha)
  structure(data.frame(x = b$x, ecdf = b$ecdf, lower = b$lower, upper = b$upper),
            d = b$d, alpha = b$alpha, upper_below_first = b$upper_below_first,
            class = c("ks_band", "data.frame"))
}

plot.ks_band <- function(x, xlab = "x", ylab = "probability", main = NULL, col = "black",
                         band.col = "grey40", ...) {
  if (is.null(main)) main <- sprintf("ECDF with the exact %g%% KS band (d = %.4g)",
                                     100 * (1 - attr(x, "alpha")), attr(x, "d"))
  v <- x$x
  span <- diff(range(v))
  if (span == 0) span <- 1
  left <- v[1L] - 0.05 * span
  right <- v[length(v)] + 0.05 * span
  graphics::plot(NA, xlim = c(left, right), ylim = c(0, 1), xlab = xlab, ylab = ylab, main = main, ...)
  # each a step function: its value on [x[i], x[i+1]) (the last to the right edge), and left
  # of x[1] 0 for the ECDF and the lower bound, upper_below_first for the upper bound
  graphics::segments(c(left, v), c(0, x$ecdf), c(v, right), c(0, x$ecdf), col = col, lwd = 2)
  graphics::segments(c(left, v), c(attr(x, "upper_below_first"), x$upper), c(v, right),
                     c(attr(x, "upper_below_first"), x$upper), col = band.col, lty = 2)
  graphics::segments(c(left, v), c(0, x$lower), c(v, right), c(0, x$lower), col = band.col, lty = 2)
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

ks.power <- function(n, d, y, ..., true, true.args = list(),
                     alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  n <- check_one_size(n)
  if (!is.numeric(d) || !length(d)) stop("'d' must be numeric")
  if (missing(y)) stop("'y' is missing: give the hypothesised distribution function")
  if (missing(true)) stop("'true' is missing: give the distribution the data come from")
  if (!is.list(true.args)) stop("'true.args' must be a list")
  F <- full_distribution(y, list(...), "y")
  G <- full_distribution(true, true.args, "true")
  out <- .bc_power(n, as.double(d), F, G, alternative)
  if (!is.null(dim(d))) dim(out) <- dim(d)
  out
}
