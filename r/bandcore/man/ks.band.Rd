\name{ks.band}
\alias{ks.band}
\alias{plot.ks_band}
\title{Exact Kolmogorov-Smirnov Confidence Band for a Continuous Distribution Function}
\description{
  The exact simultaneous confidence band around the empirical distribution function: with
  probability \eqn{1 - \alpha}{1 - alpha} a continuous distribution function lies strictly
  inside \eqn{(F_n - d, F_n + d)} at every \eqn{x}, where \eqn{d} is the exact two-sided
  critical value for the sample's size.
}
\usage{
ks.band(x, alpha = 0.05, nan.policy = c("omit", "raise"))
\method{plot}{ks_band}(x, xlab = "x", ylab = "probability", main = NULL, col = "black",
     band.col = "grey40", ...)
}
\arguments{
  \item{x}{for \code{ks.band}, a numeric vector of data values (finite, or \code{NA}); for
    \code{plot}, a result of \code{ks.band}.}
  \item{alpha}{one minus the confidence level, in \eqn{(0, 1)}.}
  \item{nan.policy}{the library's policy on missing values, as \code{\link{exact.ks.test}}'s:
    \code{"omit"} drops \code{NA} and \code{NaN} with a warning, \code{"raise"} refuses them.}
  \item{xlab, ylab, main}{axis labels and title (\code{main} by default names the level and
    \eqn{d}).}
  \item{col, band.col}{the colours of the ECDF and of the band's bounds.}
  \item{\dots}{further graphical parameters for \code{\link[graphics]{plot}}.}
}
\details{
  The band is a step table at the distinct sorted sample values: on \eqn{[x_i, x_{i+1})}{[x[i], x[i+1])}
  (the last to infinity) the ECDF is \code{ecdf[i]} and the band is
  \code{(lower[i], upper[i])}, clipped to \eqn{[0, 1]}; left of the first value the ECDF is 0
  and the band is \eqn{[0, \min(d, 1))}{[0, min(d, 1))}. \eqn{d} satisfies
  \eqn{P(D_n \ge d) = \alpha}{P(D_n >= d) = alpha} for a continuous F. For discrete or mixed
  F the band is conservative.

  A long computation stops on a user interrupt (Ctrl-C), see \code{\link{exact.ks.test}}.
}
\value{
  A data frame of class \code{c("ks_band", "data.frame")} with columns \code{x},
  \code{ecdf}, \code{lower} and \code{upper}, and attributes \code{d} (the half-width),
  \code{alpha} and \code{upper_below_first}.
}
\seealso{\code{\link{ks.critical}}, \code{\link[stats]{ecdf}}}
\examples{
x <- c(0.42, 1.37, -0.21, 0.88, 2.10, -1.05, 0.13, 0.66, -0.47, 1.92)
b <- ks.band(x, alpha = 0.05)
b
attr(b, "d")
plot(b)
curve(pnorm(x), add = TRUE, col = "red")
}
\keyword{distribution}
\keyword{hplot}
