\name{bandcore_distribution}
\alias{bandcore_distribution}
\alias{discrete_distribution}
\alias{mixed_distribution}
\alias{print.bandcore_distribution}
\title{Hypothesised Distributions for the Exact Kolmogorov-Smirnov Test}
\description{
  Distribution objects for \code{\link{exact.ks.test}}, \code{\link{pks}} and
  \code{\link{qks}}: one of the library's families, a purely discrete F, or a mixed F with a
  continuous part and jumps.
}
\usage{
bandcore_distribution(spec)
discrete_distribution(atoms, probs)
mixed_distribution(jumps, points)
\method{print}{bandcore_distribution}(x, \dots)
}
\arguments{
  \item{spec}{one string \code{"NAME:PARAMETERS"}: \code{"uniform:a,b"},
    \code{"normal:mu,sigma"}, \code{"exponential:rate"}, \code{"binomial:n,p"},
    \code{"poisson:lambda"}, \code{"discrete-uniform:a,b"}, or \code{"file:PATH"} for a
    distribution file of the bandcore programs.}
  \item{atoms}{the distinct, finite atoms of a discrete F, in any order.}
  \item{probs}{their positive probabilities, summing to 1 within \eqn{10^{-9}} (beyond
    \eqn{10^{-12}} they are normalised, with a warning from the test). An atom whose
    probability is too small to move F in double precision stays an atom, with
    \eqn{F(x-) = F(x)}.}
  \item{jumps}{a data frame (or matrix) with three columns: the location \eqn{x} of a jump,
    \eqn{F(x-)} and \eqn{F(x)}; ascending.}
  \item{points}{a data frame (or matrix) with two columns \eqn{x} and \eqn{F(x)}: points of
    the continuous part. F is piecewise linear through the points, with the jumps as vertical
    pieces, rising from 0 to 1.}
  \item{x}{a distribution object.}
  \item{\dots}{ignored.}
}
\value{An object of class \code{"bandcore_distribution"}; bad input is an error.}
\examples{
bandcore_distribution("poisson:4")
discrete_distribution(c(0, 1, 5), c(0.2, 0.5, 0.3))
## half the mass at 0, linear to F(1/2) = 0.7 and F(1) = 0.8, a jump of 0.2 at 1
mix <- mixed_distribution(jumps = data.frame(location = c(0, 1), bottom = c(0, 0.8), top = c(0.5, 1)),
                          points = data.frame(x = 0.5, F = 0.7))
mix
exact.ks.test(c(0, 0, 0, 0.2, 0.4, 0.7, 1, 1), mix)
}
