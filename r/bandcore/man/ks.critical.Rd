\name{ks.critical}
\alias{ks.critical}
\alias{print.ks_critical}
\title{Exact Critical Values of the Kolmogorov-Smirnov Statistic}
\description{
  The smallest \eqn{d} with \eqn{P(D_n \ge d) \le \alpha}{P(D_n >= d) <= alpha} for \eqn{n}
  samples from a continuous, discrete or mixed F, for \eqn{D_n}, \eqn{D_n^+} or \eqn{D_n^-}.
}
\usage{
ks.critical(n, alpha, y, ..., alternative = c("two.sided", "less", "greater"))
\method{print}{ks_critical}(x, digits = getOption("digits"), ...)
}
\arguments{
  \item{n}{the sample size, a whole number \eqn{\ge 1}{>= 1}.}
  \item{alpha}{the level, in \eqn{(0, 1)}.}
  \item{y}{the distribution F, as for \code{\link{exact.ks.test}}; missing, or any continuous
    F, gives the critical value of the continuous case, which does not depend on F.}
  \item{\dots}{parameters of the distribution named by \code{y}; for \code{print}, unused.}
  \item{alternative}{the statistic, as for \code{\link{pks}}.}
  \item{x}{a result of \code{ks.critical}.}
  \item{digits}{digits to print.}
}
\details{
  For a continuous F, \eqn{P(D_n \ge d)}{P(D_n >= d)} decreases continuously, and the value
  found by bisection has \eqn{P(D_n \ge value) = \alpha}{P(D_n >= value) = alpha}. For a
  purely discrete F the statistic takes finitely many values; the value returned is the
  smallest of them with \eqn{P(D_n \ge value) \le \alpha}{P(D_n >= value) <= alpha}, so that
  rejecting when \eqn{D_n \ge value}{D_n >= value} is a test of exact level
  \code{probability}. When even the largest value is too likely, \code{value} is \code{Inf}
  and \code{attainable} is \code{FALSE}: the test cannot reject at that level. For a mixed F
  the value is the infimum of those \eqn{d}, within about \eqn{10^{-10}}.

  On a discrete F this differs from \code{qks(alpha, n, y, lower.tail = FALSE)}, which gives
  the infimum, a value of the statistic at which the tail is still above \code{alpha} (see
  \code{\link{pks}}).

  A long computation stops on a user interrupt (Ctrl-C), see \code{\link{exact.ks.test}}.
}
\value{
  A list of class \code{"ks_critical"} with components
  \item{value}{the critical value (\code{Inf} when none is rare enough).}
  \item{probability}{\eqn{P(D_n \ge value)}{P(D_n >= value)} under F.}
  \item{discrete}{\code{TRUE} if F is purely discrete.}
  \item{attainable}{\code{FALSE} if every value the statistic takes is more likely than
    \code{alpha}.}
  \item{description}{one line on what the value means for this F.}
}
\seealso{\code{\link{pks}}, \code{\link{exact.ks.test}}, \code{\link{ks.band}}}
\examples{
## continuous F: P(D_20 >= value) = 0.05
ks.critical(20, 0.05)

## Poisson(4): the exact level of the test is below 5 percent
crit <- ks.critical(20, 0.05, "ppois", 4)
crit
crit$value

## one-sided, on a binomial F
ks.critical(10, 0.1, "pbinom", 5, 0.3, alternative = "less")
}
\keyword{distribution}
