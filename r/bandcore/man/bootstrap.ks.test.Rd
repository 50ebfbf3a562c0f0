\name{bootstrap.ks.test}
\alias{bootstrap.ks.test}
\title{The Kolmogorov-Smirnov Test with Estimated Parameters (Parametric Bootstrap)}
\description{
  The test of \code{x} against the member of a family whose parameters are estimated from
  \code{x} by maximum likelihood, with the p-value of the parametric bootstrap: the exact
  p-value of a fixed F is not valid for a fitted one (the statistic is smaller, F having been
  chosen close to the data). \code{exact.ks.test(x, y, estimate = TRUE)} is the same test.
}
\usage{
bootstrap.ks.test(x, y, ..., B = 10000, seed = 1, workers = NULL,
                  nan.policy = c("omit", "raise", "propagate"))
}
\arguments{
  \item{x}{a numeric vector of data values (at least two after missing values are dropped;
    infinite values are refused).}
  \item{y}{the family: an R distribution function by name or unquoted (\code{"pnorm"},
    \code{pnorm}, \code{"pexp"}, \code{"punif"}, \code{"ppois"}, \code{"pbinom"}, \ldots) or
    a family of the library by its own name (\code{"normal"}, \code{"binomial:10"},
    \code{"negative-binomial"}, see \code{\link{bandcore_families}}, column
    \code{fittable}), or \code{"round:H:FAMILY"} for a continuous FAMILY (not uniform)
    recorded to the nearest multiple of H (\code{"round:H,D:FAMILY"}: cells starting D below
    their recorded values), fitted on the likelihood of the grid's cells. The
    library says which families it can fit; an error lists them.}
  \item{\dots}{only the parameters the family keeps fixed: \code{size} for \code{"pbinom"}
    (the number of trials); the others are estimated.}
  \item{B}{the number of bootstrap replicates, 1 to \eqn{10^7}.}
  \item{seed}{the seed of the generators, a whole number in \eqn{[0, 2^{64})}{[0, 2^64)}:
    replicate \eqn{b} draws from a generator seeded by \code{(seed, b)}, so that the same seed
    gives the same p-value, whatever \code{workers} (and the same as \code{bandprob kstest
    --estimate --seed} and Python's \code{bootstrap_kstest}).}
  \item{workers}{the number of threads (0 or negative: every CPU the process may use);
    \code{NULL}, the default, is the library's, every CPU, as for \code{bandprob kstest
    --estimate} and Python's \code{bootstrap_kstest}.}
  \item{nan.policy}{what to do with missing values, as in \code{\link{exact.ks.test}}.}
}
\details{
  The library fits the family to \code{x} (normal: \eqn{\mu}{mu} the mean and
  \eqn{\sigma}{sigma} the root mean squared deviation; exponential: the rate 1/mean; Poisson:
  the mean; uniform: the minimum and maximum; binomial with \code{size} trials: mean/size;
  lognormal: those of the normal fitted to \code{log(x)}; gamma, Weibull and the negative
  binomial: the root of their score equations, to a relative \eqn{1.4 \times 10^{-14}}{1.4e-14}
  (counts that vary less than a Poisson's give the negative binomial's largest
  \eqn{r = 10^7}, the Poisson limit); \code{round:H:FAMILY}: the maximum of
  \eqn{\sum \log(G(x + H/2) - G(x - H/2))}{sum log(G(x + H/2) - G(x - H/2))} by a simplex
  search, to about \eqn{10^{-7}} relative), computes \eqn{D_n} of \code{x} against the
  fit, then draws \code{B} samples of the same size from the fit, refits each and computes its
  \eqn{D^*} against its own fit. The p-value is
  \eqn{(1 + \#\{D^* \ge D_n\})/(B + 1)}{(1 + #{D* >= D_n}) / (B + 1)}, with the Monte-Carlo
  standard error \eqn{\sqrt{p(1-p)/B}}{sqrt(p (1 - p) / B)}. Only the two-sided statistic is
  bootstrapped.
}
\value{
  A list of class \code{"htest"} with the components \code{statistic} (\code{D}),
  \code{p.value}, \code{alternative} (\code{"two-sided"}), \code{method},
  \code{data.name}, \code{exact} (\code{FALSE}), \code{location} and \code{sign}
  (\code{NA}), \code{underflow} (\code{FALSE}: the p-value is at least \eqn{1/(B+1)}) and
  \code{warnings} (raised as R warnings: ties against a continuous fit, values off a discrete
  fit's atoms) of \code{\link{exact.ks.test}}, and
  \item{estimate}{the estimated parameters, named as in the library's family
    (\code{mu}, \code{sigma}; \code{lambda}; \code{p}; \ldots).}
  \item{fit}{the fitted distribution as the library writes it, e.g. \code{"normal:4.7,0.6"}.}
  \item{standard.error}{the Monte-Carlo standard error of the p-value.}
  \item{replicates, seed}{\code{B} and \code{seed}.}
}
\seealso{\code{\link{exact.ks.test}}, \code{\link{bandcore_families}}}
\examples{
x <- c(4.1, 5.3, 3.9, 4.8, 5.6, 4.4, 5.1, 4.9, 3.5, 5.0, 4.6, 5.2)
bootstrap.ks.test(x, "pnorm", B = 2000)

## counts: Poisson with its rate estimated, and a binomial with 10 trials
bootstrap.ks.test(c(2, 3, 1, 4, 2, 2, 5, 3, 0, 2, 3, 1), "ppois", B = 2000)$p.value
bootstrap.ks.test(c(3, 2, 4, 3, 5, 1, 3, 2, 4, 3), "pbinom", size = 10, B = 2000)$estimate

## overdispersed counts: the Poisson is rejected, the negative binomial is not
bootstrap.ks.test(warpbreaks$breaks, "ppois", B = 999)$p.value
bootstrap.ks.test(warpbreaks$breaks, "pnbinom", B = 999)
}
\keyword{htest}
