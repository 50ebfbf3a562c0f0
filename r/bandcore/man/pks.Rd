\name{pks}
\alias{pks}
\alias{qks}
\title{The Exact Law of the Kolmogorov-Smirnov Statistic}
\description{
  The distribution function and quantiles of \eqn{D_n = \sup_x |F_n(x) - F(x)|} for \eqn{n}
  samples from a continuous, discrete or mixed F.
}
\usage{
pks(q, n, y, ..., lower.tail = TRUE, log.p = FALSE,
    alternative = c("two.sided", "less", "greater"))
qks(p, n, y, ..., lower.tail = TRUE, log.p = FALSE,
    alternative = c("two.sided", "less", "greater"))
}
\arguments{
  \item{q}{vector of values of the statistic.}
  \item{p}{vector of probabilities.}
  \item{n}{the sample size (whole numbers, recycled against \code{q} or \code{p}).}
  \item{y}{the distribution F, as for \code{\link{exact.ks.test}}; missing, or any continuous
    F, gives Kolmogorov's law, which does not depend on F.}
  \item{\dots}{parameters of the distribution named by \code{y}.}
  \item{lower.tail}{if \code{TRUE}, probabilities are \eqn{P(D_n < q)}, otherwise
    \eqn{P(D_n \ge q)}.}
  \item{log.p}{if \code{TRUE}, probabilities are given (or taken) as their logarithms.}
  \item{alternative}{the statistic: \code{"two.sided"} for \eqn{D_n}, \code{"greater"} for
    \eqn{D_n^+ = \sup (F_n - F)}{D_n^+ = sup (F_n - F)}, \code{"less"} for
    \eqn{D_n^- = \sup (F - F_n)}{D_n^- = sup (F - F_n)}, as in \code{\link{exact.ks.test}}.}
}
\details{
  The lower tail is \eqn{P(D_n < q)} and the upper tail \eqn{P(D_n \ge q)}, as for
  \code{psmirnov} in recent versions of R: on a discrete F the statistic has atoms, and
  \code{pks(d, n, y, lower.tail = FALSE)} is then exactly the p-value of an observed
  \eqn{d}. The upper tail is computed directly as a crossing probability, with full relative
  precision however small it is (not as \eqn{1 - P(D_n < q)}). Distances within
  \eqn{10^{-10}} of \code{q} count as reaching it, as in the library.

  \code{qks(p)} is the usual quantile \eqn{\inf\{d : P(D_n \le d) \ge p\}}{inf{d : P(D_n <= d) >= p}},
  equivalently the supremum of the \eqn{d} with \eqn{P(D_n < d) < p}. On a discrete F it is
  a value \eqn{D_n} takes. With \code{lower.tail = FALSE}, \code{p} is an upper-tail
  probability and \code{qks} gives the critical value: the least \eqn{d} with
  \eqn{P(D_n \ge d') \le p}{P(D_n >= d') <= p} for all \eqn{d' > d}; the search then runs on the
  upper tail, so that tiny levels keep their precision. Quantiles are found by bisection to
  about \eqn{10^{-13}}.

  On a continuous F, \code{qks(alpha, n, lower.tail = FALSE)} is the critical value of
  \code{\link{ks.critical}}. On a discrete F they differ: \code{qks} gives the infimum of the
  \eqn{d} with \eqn{P(D_n \ge d) \le \alpha}{P(D_n >= d) <= alpha}, a value of the statistic
  at which that probability is still above \eqn{\alpha}{alpha} (reject when \eqn{D_n} exceeds
  it), while \code{ks.critical} gives the smallest value of the statistic at which it is at
  most \eqn{\alpha}{alpha} (reject when \eqn{D_n} reaches it), with that exact level.

  A long computation stops on a user interrupt (Ctrl-C), see \code{\link{exact.ks.test}}.
}
\value{A numeric vector of probabilities (\code{pks}) or statistic values (\code{qks}).}
\seealso{\code{\link{exact.ks.test}}, \code{\link{ks.critical}}, \code{\link{ks.power}}}
\examples{
## Kolmogorov's law (continuous F)
pks(c(0.2, 0.3, 0.4), n = 20)
qks(0.95, n = 20)

## the law on a Poisson(3) F: the 5 percent critical value and its exact level
crit <- qks(0.05, 20, "ppois", 3, lower.tail = FALSE)
crit
pks(crit, 20, "ppois", 3, lower.tail = FALSE)

## the one-sided statistic D^+
pks(0.3, 20, lower.tail = FALSE, alternative = "greater")
qks(0.05, 20, lower.tail = FALSE, alternative = "greater")

## a tiny tail keeps its digits
pks(0.9, 50, lower.tail = FALSE)
}
\keyword{distribution}
