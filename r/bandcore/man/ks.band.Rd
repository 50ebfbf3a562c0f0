\name{ks.band}
\alias{ks.band}
\alias{plot.ks_band}
\title{Exact Kolmogorov-Smirnov Bands: the Confidence Band around the ECDF and the Acceptance Band around F}
\description{
  The exact simultaneous confidence band around the empirical distribution function: with
  probability \eqn{1 - \alpha}{1 - alpha} a continuous distribution function lies strictly
  inside \eqn{(F_n - d, F_n + d)} at every \eqn{x}, where \eqn{d} is the exact two-sided
  critical value for the sample's size. Given a hypothesised F, also the acceptance band
  \eqn{F \mp d_\alpha}{F -+ d_alpha} around it, \eqn{d_\alpha}{d_alpha} the exact critical
  value under F (for a discrete F the smallest value of the statistic of exact level at most
  \code{alpha}): the test of \code{\link{exact.ks.test}} rejects at level \code{alpha} when
  \eqn{|F_n - F|}{|F_n - F|} reaches \eqn{d_\alpha}{d_alpha}.
}
\usage{
ks.band(x, y, ..., alpha = 0.05, nan.policy = c("omit", "raise"))
\method{plot}{ks_band}(x, band = c("confidence", "acceptance"), xlab = "x",
     ylab = "probability", main = NULL, col = "black", band.col = "grey40",
     F.col = "#1f77b4", ...)
}
\arguments{
  \item{x}{for \code{ks.band}, a numeric vector of data values (finite, or \code{NA}); for
    \code{plot}, a result of \code{ks.band}.}
  \item{y}{optional: the hypothesised F, as for \code{\link{exact.ks.test}}, for the
    acceptance band around it.}
  \item{alpha}{one minus the confidence level, in \eqn{(0, 1)} (by name: the second argument
    is \code{y}, as in \code{\link{exact.ks.test}}).}
  \item{band}{the band drawn: \code{"confidence"} (the default, the picture of earlier
    versions) around \eqn{F_n}, or \code{"acceptance"} around F (of a band made with
    \code{y}; the band Python's \code{plot_ks} draws). Both are drawn as step functions.}
  \item{nan.policy}{the library's policy on missing values, as \code{\link{exact.ks.test}}'s:
    \code{"omit"} drops \code{NA} and \code{NaN} with a warning, \code{"raise"} refuses them.}
  \item{xlab, ylab, main}{axis labels and title (\code{main} by default names the level and
    \eqn{d}).}
  \item{col, band.col, F.col}{the colours of the ECDF, of the confidence band's bounds and of
    F with its acceptance band.}
  \item{\dots}{for \code{ks.band}, the parameters of \code{y}; for \code{plot}, further
    graphical parameters for \code{\link[graphics]{plot}}.}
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
  \code{alpha}, \code{upper_below_first} and, with \code{y}, \code{acceptance}: a data frame
  with columns \code{x}, \code{F}, \code{lower} and \code{upper} (\eqn{F \mp d_\alpha}{F -+ d_alpha}
  clipped to \eqn{[0, 1]}) as a step table over the picture's window (the sample's range and
  5\% of it on each side): F's jumps there and, unless F is discrete, 1001 points between,
  with the attribute \code{d} (\eqn{d_\alpha}{d_alpha}). Both are plain data frames for
  \code{ggplot2} (\code{geom_step}, \code{geom_ribbon}).
}
\seealso{\code{\link{ks.critical}}, \code{\link[stats]{ecdf}}}
\examples{
x <- c(0.42, 1.37, -0.21, 0.88, 2.10, -1.05, 0.13, 0.66, -0.47, 1.92)
b <- ks.band(x, alpha = 0.05)
b
attr(b, "d")
plot(b)
curve(pnorm(x), add = TRUE, col = "red")

## the acceptance band around the hypothesised F, here a discrete one
counts <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
a <- ks.band(counts, "ppois", 4)
attr(attr(a, "acceptance"), "d")   # d_alpha under Poisson(4): 0.2393, the continuous d 0.2941
plot(a, band = "acceptance")
}
\keyword{distribution}
\keyword{hplot}
