\name{ecdf_crossing}
\alias{ecdf_crossing}
\alias{ecdf_noncrossing}
\title{Boundary-Crossing Probability of the Empirical Distribution Function}
\description{
  The probability that \eqn{n F_n(t)}, the counting process of \eqn{n} uniform samples on
  \eqn{[0, 1]}, leaves (or stays strictly inside) the band between a lower boundary
  \eqn{g} and an upper boundary \eqn{h}.
}
\usage{
ecdf_crossing(n, g_steps, h_steps = numeric())
ecdf_noncrossing(n, g_steps, h_steps = numeric())
}
\arguments{
  \item{n}{the sample size.}
  \item{g_steps}{the steps of the lower boundary: \code{g_steps[i]} is
    \eqn{\inf\{t : g(t) > i - 1\}}{inf{t : g(t) > i - 1}}, from where the count must be at
    least \eqn{i}; at most \eqn{n} of them, non-decreasing in \eqn{[0, 1]}.}
  \item{h_steps}{the steps of the upper boundary: \code{h_steps[i]} is
    \eqn{\sup\{t : h(t) < i\}}{sup{t : h(t) < i}}, up to where the count may be at most
    \eqn{i - 1}; at least \eqn{n} of them (further ones are ignored), or none for no upper
    boundary.}
}
\details{
  Equivalently, the \eqn{i}-th order statistic of the sample must lie between
  \code{h_steps[i]} and \code{g_steps[i]}. The crossing probability is computed as a sum of
  positive terms, so it keeps its relative precision when it is tiny.

  A long computation stops on a user interrupt (Ctrl-C), see \code{\link{exact.ks.test}}.
}
\value{A probability.}
\examples{
## the i-th order statistic of 4 uniforms must lie in (h[i], g[i])
ecdf_crossing(4, c(0.3, 0.7, 0.9, 1), c(0, 0, 0.15, 0.5, 0.8))
ecdf_noncrossing(4, c(0.3, 0.7, 0.9, 1), c(0, 0, 0.15, 0.5, 0.8))
## one uniform in (0.2, 0.7)
ecdf_noncrossing(1, 0.7, 0.2)
}
\keyword{distribution}
