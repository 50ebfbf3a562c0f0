\name{sup.power}
\alias{sup.power}
\title{Exact Power of the Sup Tests}
\description{
  The exact probability \eqn{P(T(F) \ge t)}{P(T(F) >= t)} that a sup-type statistic measured
  against a hypothesised F reaches \eqn{t} when the \eqn{n} samples come from another
  distribution G, as \code{\link{ks.power}} for \eqn{D_n}.
}
\usage{
sup.power(n, t, y, ..., true, true.args = list(), statistic = "bj",
          alternative = c("two.sided", "less", "greater"), range = NULL)
}
\arguments{
  \item{n}{the sample size, a whole number.}
  \item{t}{a vector of values of the statistic (e.g. a critical value from
    \code{\link{sup.critical}}; it may be negative for the signed statistics).}
  \item{y, \dots}{the hypothesised F known in full, as for \code{\link{ks.power}}.}
  \item{true, true.args}{the distribution G the data come from, as for \code{\link{ks.power}}.}
  \item{statistic, alternative, range}{as for \code{\link{psup}}.}
}
\details{
  For \code{true} equal to \code{y} it is \code{psup(t, n, y, lower.tail = FALSE)}. The
  values are those of \code{bandprob power N T --statistic S} and of Python's
  \code{bandcore.sup_power}.
}
\value{A numeric vector of probabilities, one per element of \code{t}.}
\seealso{\code{\link{sup.critical}}, \code{\link{psup}}}
\examples{
crit <- sup.critical(30, 0.05, statistic = "bj")$value
sup.power(30, crit, "pnorm", true = "pnorm", true.args = list(mean = 0.5))
}
\keyword{htest}
