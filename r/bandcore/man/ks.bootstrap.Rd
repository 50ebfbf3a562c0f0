\name{ks.bootstrap}
\alias{ks.bootstrap}
\title{Kolmogorov-Smirnov Test with Estimated Parameters (Parametric Bootstrap)}
\description{
  The Kolmogorov-Smirnov test of \code{x} against the member of a family fitted to it by
  maximum likelihood, with the p-value of the parametric bootstrap: the exact p-value of a
  fixed F is too large for an F chosen to be close to the data.
}
\usage{
ks.bootstrap(x, family, replicates = 10000, seed = 1, workers = 1)
}
\arguments{
  \item{x}{a numeric vector of data values.}
  \item{family}{the family's name in the library: one with \code{fittable} in
    \code{\link{bandcore_families}()} (\code{"normal"}, \code{"exponential"},
    \code{"gamma"}, \code{"lognormal"}, \code{"weibull"}, \code{"poisson"},
    \code{"negative-binomial"}, \code{"binomial:N"} with its number of trials, \ldots), or
    \code{"round:H:FAMILY"} for a continuous family recorded to the nearest multiple of
    \code{H}, fitted on the likelihood of the grid's cells.}
  \item{replicates}{the number B of bootstrap samples, 1 to \eqn{10^7}.}
  \item{seed}{a whole number from 0 to \eqn{2^{53}}: the same seed gives the same p-value.}
  \item{workers}{the number of threads; 0 or negative: every CPU the process may use. The
    result does not depend on it.}
}
\details{
  B samples of the size of \code{x} are drawn from the fitted F, each is refitted, and its
  statistic against its own fit is compared with the observed one; the p-value is
  \eqn{(1 + \#\{D^* \ge D_n\}) / (B + 1)}{(1 + #{D* >= D_n}) / (B + 1)}, with its Monte-Carlo
  standard error. The fits of the gamma and Weibull shapes and the negative binomial's
  \eqn{r} solve their score equations to a relative \eqn{1.4 \times 10^{-14}}{1.4e-14}; where
  counts vary less than a Poisson's, the negative binomial's fit is its largest
  \eqn{r = 10^7}, the Poisson limit. The rounded families' fits are found by a simplex search,
  to about \eqn{10^{-7}} relative.
}
\value{
  A list of class \code{"htest"}: \code{statistic} (D), \code{p.value}, \code{alternative},
  \code{method}, \code{data.name}, \code{estimate} (the fitted parameters, in the order of
  the family's parameters), and \code{fit} (the fitted distribution as the library writes it,
  e.g. \code{"negative-binomial:6.50,0.188"}), \code{standard.error}, \code{replicates},
  \code{seed}.
}
\seealso{\code{\link{exact.ks.test}}, \code{\link{bandcore_families}}}
\examples{
## the counts of warp breaks vary far more than a Poisson's
ks.bootstrap(warpbreaks$breaks, "poisson", replicates = 999)
ks.bootstrap(warpbreaks$breaks, "negative-binomial", replicates = 999)
}
\keyword{htest}
