\name{sbc.test}
\alias{sbc.test}
\alias{print.sbc_test}
\alias{plot.sbc_test}
\title{Simulation-Based Calibration by the Exact Equal-Local-Levels Test}
\description{
  The ranks of each parameter's true value among \eqn{L} posterior draws (Talts et al. 2018)
  are uniform on \eqn{0, \dots, L} for a right sampler. Each parameter's ranks are tested
  against that discrete uniform distribution by the two-sided equal-local-levels statistic,
  with its exact p-value, and the exact simultaneous band of the rank ECDFs
  (\code{\link{ell.band}}) is returned for plotting.
}
\usage{
sbc.test(ranks, max.rank, alpha = 0.05, workers = NULL)
\method{plot}{sbc_test}(x, plot_diff = TRUE, ...)
}
\arguments{
  \item{ranks}{a numeric matrix (or data frame) of simulations x parameters, whole numbers in
    \eqn{0, \dots,} \code{max.rank}; a vector is one parameter.}
  \item{max.rank}{\eqn{L}, the number of posterior draws.}
  \item{alpha}{the band's level.}
  \item{workers}{threads of the tests (0 or negative: every CPU); \code{NULL}, the default, is
    the library's, every CPU, as for \code{bandprob sbc} and Python's \code{sbc_test}.}
  \item{x}{a result of \code{sbc.test}.}
  \item{plot_diff}{draw the rank ECDFs' differences from the uniform (the default) or the
    ECDFs.}
  \item{\dots}{further arguments of \code{\link{plot.ell_band}}.}
}
\value{
  A list of class \code{"sbc_test"}: \code{parameters} (a data frame of \code{parameter},
  \code{statistic}, \code{p.value}, \code{underflow}), \code{tests} (each parameter's test as
  an \code{"htest"}, named by the parameters, with the fields of \code{\link{exact.ks.test}}'s),
  \code{band} (an \code{ell_band} at the
  points \eqn{(k + 1) / (L + 1)}), \code{counts} (a matrix, parameters x points, of the
  counts of ranks \eqn{\le k}{<= k}), \code{max.rank} and \code{simulations}. A rank ECDF
  leaves the band exactly when its p-value is at most \code{alpha}.
}
\seealso{\code{\link{ell.band}}, \code{\link{exact.sup.test}}}
\examples{
set.seed(1)
ranks <- cbind(right = sample(0:15, 200, replace = TRUE),
               biased = pmin(15, sample(0:15, 200, replace = TRUE) + 3))
s <- sbc.test(ranks, 15)
s
plot(s)
}
\keyword{htest}
