\name{sup.critical}
\alias{sup.critical}
\alias{print.sup_critical}
\title{Exact Critical Values of the Sup Statistics}
\description{
  The smallest \eqn{t} with \eqn{P(T \ge t) \le \alpha}{P(T >= t) <= alpha} for a sup-type
  statistic \eqn{T} of \eqn{n} samples from a continuous, discrete or mixed F, as
  \code{\link{ks.critical}} for \eqn{D_n}.
}
\usage{
sup.critical(n, alpha, y, ..., statistic = "bj",
             alternative = c("two.sided", "less", "greater"), range = NULL,
             rule = c("attained", "infimum"))
\method{print}{sup_critical}(x, digits = getOption("digits"), ...)
}
\arguments{
  \item{n}{the sample size, a whole number \eqn{\ge 1}{>= 1}.}
  \item{alpha}{the level, in \eqn{(0, 1)}.}
  \item{y}{the distribution F, as for \code{\link{psup}}.}
  \item{\dots}{parameters of the distribution named by \code{y}; for \code{print}, unused.}
  \item{statistic, alternative, range, rule}{as for \code{\link{psup}}.}
  \item{x}{a result of \code{sup.critical}.}
  \item{digits}{digits to print.}
}
\details{
  Even for a continuous F the statistic has atoms at the range's ends, so that
  \code{probability} may lie below \code{alpha}. The values are those of \code{bandprob
  critical N ALPHA --statistic S} and of Python's \code{bandcore.sup_critical_value}.
}
\value{
  A list of class \code{c("sup_critical", "ks_critical")} with the components of
  \code{\link{ks.critical}}'s result and
  \item{statistic}{the library's name of the statistic with its side (\code{"bj-"}).}
  \item{range}{the range \code{c(a, b)} used for this \eqn{n}.}
}
\seealso{\code{\link{psup}}, \code{\link{sup.power}}, \code{\link{exact.sup.test}}}
\examples{
sup.critical(20, 0.05, statistic = "hc")
sup.critical(25, 0.01, "pbinom", 5, 0.3, statistic = "renyi", alternative = "greater")
}
\keyword{distribution}
