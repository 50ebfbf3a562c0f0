\name{ell.qq.band}
\alias{ell.qq.band}
\title{Exact Simultaneous Q-Q Band from Equal Local Levels}
\description{
  The band of the equal-local-levels statistic on the quantile scale, for a Q-Q plot of
  \eqn{n} values against a continuous F: each order statistic \eqn{X_{(i)}} lies within
  \eqn{F^{-1}} of the \eqn{Beta(i, n - i + 1)} quantiles \eqn{\gamma / 2}{gamma / 2} and
  \eqn{1 - \gamma / 2}{1 - gamma / 2}, with \eqn{\gamma}{gamma} the level at which every order
  statistic stays inside with probability \eqn{1 - \alpha}{1 - alpha}, computed exactly.
}
\usage{
ell.qq.band(n, y, ..., alpha = 0.05)
}
\arguments{
  \item{n}{the sample size.}
  \item{y}{a continuous distribution: a library text such as \code{"normal:0,1"}, a bandcore
    distribution object, or an R name (\code{"pnorm"}) with its parameters in \code{\dots}.}
  \item{\dots}{the parameters of an R distribution name.}
  \item{alpha}{one minus the simultaneous level, in \eqn{(0, 1)}.}
}
\details{
  \eqn{-\log \gamma}{-log gamma} is the two-sided ell test's critical value at \code{alpha}
  over the whole range (\code{exact.sup.test(..., statistic = "ell")}): a sample leaves the
  band exactly when that test rejects it. The level is found by regula falsi on the exact tail
  of the statistic's law, to a relative \eqn{10^{-12}} of \code{alpha}.
}
\value{
  A data frame with one row per order statistic: \code{i}, \code{theoretical}
  (\eqn{F^{-1}((i - 1/2) / n)}, the plot's abscissa), \code{lower}, \code{upper} (the interval
  of \eqn{X_{(i)}}) and \code{probability_lower}, \code{probability_upper} (the same on F's
  scale); attributes \code{gamma}, \code{critical}, \code{coverage}, \code{n} and
  \code{alpha}.
}
\seealso{\code{\link{ell.band}}, \code{\link{exact.sup.test}}}
\examples{
b <- ell.qq.band(50, "pnorm")
x <- sort(rnorm(50))
plot(b$theoretical, x)
lines(b$theoretical, b$lower)
lines(b$theoretical, b$upper)
}
