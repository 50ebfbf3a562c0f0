\name{ks.power}
\alias{ks.power}
\title{Exact Power of the Kolmogorov-Smirnov Test}
\description{
  The exact probability \eqn{P(D_n(F) \ge d)}{P(D_n(F) >= d)} that the statistic measured
  against a hypothesised F reaches \eqn{d} when the \eqn{n} samples come from another
  distribution G: the power of the test that rejects when the statistic reaches \eqn{d}.
}
\usage{
ks.power(n, d, y, ..., true, true.args = list(),
         alternative = c("two.sided", "less", "greater"))
}
\arguments{
  \item{n}{the sample size, a whole number.}
  \item{d}{a vector of values of the statistic (e.g. a critical value from
    \code{\link{ks.critical}}).}
  \item{y}{the hypothesised distribution F, as for \code{\link{exact.ks.test}} but known in
    full: a name the library knows (\code{"pnorm"}, \code{"pgamma"}, \code{"ppois"},
    \ldots), a step function or a distribution object; not an arbitrary R function.}
  \item{\dots}{parameters of the distribution named by \code{y}.}
  \item{true}{the distribution G the data come from, in the same forms as \code{y}.}
  \item{true.args}{a list of parameters of the distribution named by \code{true}.}
  \item{alternative}{the statistic, as for \code{\link{pks}}.}
}
\details{
  Ties count as reaching \eqn{d}, as in \code{\link{pks}}. The probability is computed as the
  crossing probability of the empirical distribution function of \eqn{n} uniforms through
  boundaries placed by G where \eqn{F = F_n \mp d}{F = F_n -+ d}, a sum of positive terms
  precise to about \eqn{10^{-13}} of its size. For \code{true} equal to \code{y} it is
  \code{pks(d, n, y, lower.tail = FALSE)}.

  A long computation stops on a user interrupt (Ctrl-C), see \code{\link{exact.ks.test}}.
}
\value{A numeric vector of probabilities, one per element of \code{d}.}
\seealso{\code{\link{ks.critical}}, \code{\link{pks}}}
\examples{
## power of the 5 percent test of N(0, 1) against a shift to N(0.5, 1), n = 30
crit <- ks.critical(30, 0.05)$value
ks.power(30, crit, "pnorm", true = "pnorm", true.args = list(mean = 0.5))

## one-sided, Poisson(4) hypothesised, data from Poisson(5)
crit <- ks.critical(25, 0.05, "ppois", 4, alternative = "less")$value
ks.power(25, crit, "ppois", 4, true = "ppois", true.args = list(5), alternative = "less")
}
\keyword{htest}
