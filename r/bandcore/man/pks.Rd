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
    alternative = c("two.sided", "less", "greater"), rule = c("attained", "infimum"))
}
\arguments{
  \item{q}{vector of values of the statistic (any numbers: below 0 the lower tail is 0,
    above 1 it is 1).}
  \item{p}{vector of probabilities.}
  \item{n}{the sample size (whole numbers). \code{q} (or \code{p}), \code{n} and the
    numeric parameters in \code{\dots} are recycled as in R's p and q functions
    (\code{pks(0.25, 20, "ppois", lambda = 1:3)}): the result has the length of the longest
    (none if one is empty) and the names or dimensions of \code{q} (or \code{p}) if it has
    that length, else of \code{n}.}
  \item{y}{the distribution F, as for \code{\link{exact.ks.test}}; missing, or any continuous
    F, gives Kolmogorov's law, which does not depend on F.}
  \item{\dots}{parameters of the distribution named by \code{y}.}
  \item{lower.tail}{if \code{TRUE}, probabilities are \eqn{P(D_n < q)}, otherwise
    \eqn{P(D_n \ge q)}.}
  \item{log.p}{if \code{TRUE}, probabilities are given (or taken) as their logarithms
    (\code{qks} takes a lower-tail log probability near 0 as the upper tail
    \code{-expm1(p)}, which keeps its digits). The log
    of the upper tail stays finite where the tail itself is below the smallest double, for a
    continuous F: \code{pks(0.7, 1000, lower.tail = FALSE, log.p = TRUE)} is about -1130.43.}
  \item{alternative}{the statistic: \code{"two.sided"} for \eqn{D_n}, \code{"greater"} for
    \eqn{D_n^+ = \sup (F_n - F)}{D_n^+ = sup (F_n - F)}, \code{"less"} for
    \eqn{D_n^- = \sup (F - F_n)}{D_n^- = sup (F - F_n)}, as in \code{\link{exact.ks.test}}.}
  \item{rule}{which value \code{qks} returns where the law of \eqn{D_n} has atoms (a
    discrete F), see Details: \code{"attained"} or \code{"infimum"}.}
}
\details{
  The lower tail is \eqn{P(D_n < q)} and the upper tail \eqn{P(D_n \ge q)}, as for
  \code{psmirnov} in recent versions of R: on a discrete F the statistic has atoms, and
  \code{pks(d, n, y, lower.tail = FALSE)} is then exactly the p-value of an observed
  \eqn{d}. The upper tail is computed directly as a crossing probability, with full relative
  precision however small it is (not as \eqn{1 - P(D_n < q)}). Distances within
  \eqn{10^{-10}} of \code{q} count as reaching it, as in the library.

  \code{qks} is the library's quantile (\code{lower.tail = TRUE}, \code{p} a lower-tail
  probability) or its inverse of the upper tail (\code{lower.tail = FALSE}, \code{p} an
  upper-tail probability, computed on that tail so that tiny levels keep their precision).
  On a continuous F both rules give the \eqn{d} with \eqn{P(D_n \ge d) = p}{P(D_n >= d) = p}
  (upper tail). On a discrete F the statistic has atoms and the rules differ:
  \describe{
    \item{\code{"attained"} (the default)}{the smallest value \eqn{v} that \eqn{D_n} takes with
      \eqn{P(D_n \ge v) \le p}{P(D_n >= v) <= p} (upper tail), or with
      \eqn{P(D_n < v) \ge p}{P(D_n < v) >= p} (lower tail). With \code{lower.tail = FALSE}
      this is the exact critical value: rejecting when \eqn{D_n \ge v}{D_n >= v} is the test of
      level \eqn{P(D_n \ge v) \le p}{P(D_n >= v) <= p}, the value of \code{\link{ks.critical}}
      and of \code{bandprob critical}. \code{Inf} when no value of the statistic is rare
      enough.}
    \item{\code{"infimum"}}{R's usual quantile, \eqn{\inf\{d : P(D_n \le d) \ge p\}}{inf{d : P(D_n <= d) >= p}}
      (lower tail), or the infimum of the \eqn{d} with
      \eqn{P(D_n \ge d) \le p}{P(D_n >= d) <= p} (upper tail): the value of \eqn{D_n} just
      below the attained one. Rejecting when \eqn{D_n} exceeds it is the same test.}
  }
  \eqn{D_n} lies in \eqn{[0, 1]} (and \eqn{D_0 = 0}), so that, as for R's distributions
  outside their support, \code{pks(-0.1, 10)} is 0 and \code{pks(1.5, 10)} is 1 (with
  \code{lower.tail = FALSE} 1 and 0, with \code{log.p = TRUE} their logarithms), for every F.

  On a mixed F both are the infimum, within about \eqn{10^{-10}}. A \code{p} outside
  \eqn{[0, 1]} gives \code{NaN} with a warning, as in \code{\link{qbinom}}; \code{NA} gives
  \code{NA}.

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
## R's quantile convention: the value of D_n just below
qks(0.05, 20, "ppois", 3, lower.tail = FALSE, rule = "infimum")

## the one-sided statistic D^+
pks(0.3, 20, lower.tail = FALSE, alternative = "greater")
qks(0.05, 20, lower.tail = FALSE, alternative = "greater")

## a tiny tail keeps its digits, and its log goes on beyond underflow
pks(0.9, 50, lower.tail = FALSE)
pks(0.7, 1000, lower.tail = FALSE, log.p = TRUE)

## R's p/q rules: values off the range of D_n, recycling, NaN outside [0, 1]
pks(c(-0.1, 0.3, 1.5), 10)
pks(0.3, c(n5 = 5, n50 = 50))
suppressWarnings(qks(c(-0.1, 0.5, 1.1), 10))
}
\keyword{distribution}
