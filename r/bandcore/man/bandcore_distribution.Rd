\name{bandcore_distribution}
\alias{bandcore_distribution}
\alias{discrete_distribution}
\alias{mixed_distribution}
\alias{bandcore_families}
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
bandcore_families()
\method{print}{bandcore_distribution}(x, \dots)
}
\arguments{
  \item{spec}{one string \code{"NAME:PARAMETERS"}, a family of the library or another form
    (see Details; \code{bandcore_families()} lists them with their conditions).}
  \item{atoms}{the distinct, finite atoms of a discrete F, in any order.}
  \item{probs}{their positive probabilities, summing to 1 within \eqn{10^{-9}} (beyond
    \eqn{10^{-12}} the library normalises them, and its note is a warning here and in the
    test). An atom whose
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
\details{
  The families (the library's list, \code{bandcore_families()}), continuous:
  \code{"uniform:a,b"}, \code{"normal:mu,sigma"}, \code{"exponential:rate"},
  \code{"gamma:shape,scale"}, \code{"beta:a,b"}, \code{"lognormal:mu,sigma"},
  \code{"weibull:shape,scale"}, \code{"chi-squared:k"}, \code{"student-t:nu"},
  \code{"logistic:mu,s"}, \code{"cauchy:x0,gamma"}, \code{"laplace:mu,b"}, \code{"pareto:scale,shape"}; discrete:
  \code{"binomial:n,p"}, \code{"poisson:lambda"}, \code{"negative-binomial:r,p"},
  \code{"geometric:p"}, \code{"hypergeometric:N,K,n"}, \code{"discrete-uniform:a,b"},
  \code{"bernoulli:p"}. The other forms: \code{"round:H:FAMILY:PARAMETERS"}, a continuous
  family recorded to the nearest multiple of H, and \code{"round:H,D:FAMILY:PARAMETERS"}, recorded
  as the multiple v of H for X in (v - D, v - D + H] (D = 0: truncation, as ages in completed
  years); \code{"empirical:PATH"}, the empirical
  distribution of the sample in a file; \code{"file:PATH"}, a distribution file of the
  bandcore programs (atom lines, or jump and point lines).

  The type (continuous, discrete or mixed) is the library's: purely discrete when the jumps
  hold all the probability.
}
\value{
  An object of class \code{"bandcore_distribution"}; bad input is an error with the library's
  message.

  \code{bandcore_families()}: a data frame with a row per family and form: \code{name},
  \code{usage} (as in a spec), \code{parameters} (their names, comma-separated),
  \code{conditions}, \code{description}, \code{discrete}, \code{fittable} (the bootstrap of
  the library fits its parameters), \code{fixed_parameters} (how many of them are given rather
  than fitted) and \code{form} (\code{TRUE} for the forms that are not families).
}
\examples{
bandcore_distribution("poisson:4")
bandcore_families()[, c("usage", "conditions")]
discrete_distribution(c(0, 1, 5), c(0.2, 0.5, 0.3))
## half the mass at 0, linear to F(1/2) = 0.7 and F(1) = 0.8, a jump of 0.2 at 1
mix <- mixed_distribution(jumps = data.frame(location = c(0, 1), bottom = c(0, 0.8), top = c(0.5, 1)),
                          points = data.frame(x = 0.5, F = 0.7))
mix
exact.ks.test(c(0, 0, 0, 0.2, 0.4, 0.7, 1, 1), mix)
}
