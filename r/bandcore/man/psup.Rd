\name{psup}
\alias{psup}
\alias{qsup}
\title{The Exact Laws of the Sup Statistics (Higher Criticism, Berk-Jones, Renyi)}
\description{
  The distribution function and quantiles of a sup-type statistic \eqn{T} (as for
  \code{\link{exact.sup.test}}) for \eqn{n} samples from a continuous, discrete or mixed F,
  as \code{\link{pks}} and \code{\link{qks}} are those of \eqn{D_n}.
}
\usage{
psup(q, n, y, ..., statistic = "bj", lower.tail = TRUE, log.p = FALSE,
     alternative = c("two.sided", "less", "greater"), range = NULL)
qsup(p, n, y, ..., statistic = "bj", lower.tail = TRUE, log.p = FALSE,
     alternative = c("two.sided", "less", "greater"), range = NULL,
     rule = c("attained", "infimum"))
}
\arguments{
  \item{q}{vector of values of the statistic.}
  \item{p}{vector of probabilities.}
  \item{n}{the sample size (whole numbers), recycled with \code{q} (or \code{p}) and the
    distribution's numeric parameters as in \code{\link{pks}}.}
  \item{y}{the distribution F, as for \code{\link{exact.ks.test}}; missing, or any continuous
    F, gives the continuous law, which does not depend on F.}
  \item{\dots}{parameters of the distribution named by \code{y}.}
  \item{statistic}{the library's name of the statistic: \code{"bj"} (Berk-Jones),
    \code{"hc"} (higher criticism), \code{"rbj"}, \code{"renyi"}, \code{"renyi-upper"}, or any
    other the library knows; an unknown name is refused with the list of known ones.}
  \item{lower.tail}{if \code{TRUE}, probabilities are \eqn{P(T < q)}, otherwise
    \eqn{P(T \ge q)}{P(T >= q)}.}
  \item{log.p}{if \code{TRUE}, probabilities are given (or taken) as their logarithms.}
  \item{alternative}{the side, as for \code{\link{exact.sup.test}}: \code{"greater"} the
    upper side (\eqn{F_n} above F, e.g. HC+ and M+), \code{"less"} the lower one,
    \code{"two.sided"} the larger of the two.}
  \item{range}{\code{NULL} (the library's default for \eqn{n}) or \code{c(a, b)}: the
    supremum runs over \eqn{a \le F \le b}{a <= F <= b}.}
  \item{rule}{which value \code{qsup} returns where the law has atoms, as for \code{\link{qks}}.}
}
\details{
  The upper tail is the library's crossing probability, with full relative precision
  (\code{pks}'s convention: ties within a relative \eqn{10^{-12}} count as reaching
  \code{q}, so that \code{psup(t, n, y, lower.tail = FALSE)} at an observed statistic is its
  exact p-value). \code{qsup} with \code{lower.tail = FALSE} is the critical value of
  \code{\link{sup.critical}}; with \code{lower.tail = TRUE} it is that of the level
  \eqn{1 - p}. A level outside \eqn{(0, 1)} gives \code{NaN} with a warning. The values are
  those of \code{bandprob ks N T --statistic S} and of Python's \code{bandcore.sup_sf}.

  A long computation stops on a user interrupt (Ctrl-C), see \code{\link{exact.ks.test}}.
}
\value{A numeric vector of probabilities (\code{psup}) or statistic values (\code{qsup}).}
\seealso{\code{\link{exact.sup.test}}, \code{\link{sup.critical}}, \code{\link{sup.power}},
  \code{\link{sup.test.batch}}}
\examples{
## Berk-Jones, continuous F: one sample has P(M >= t) = 2 exp(-t)
psup(1.5, 1, lower.tail = FALSE)
2 * exp(-1.5)

## higher criticism on a Poisson(3) F, its 5 percent critical value and its exact level
crit <- qsup(0.05, 30, "ppois", 3, statistic = "hc", lower.tail = FALSE)
psup(crit, 30, "ppois", 3, statistic = "hc", lower.tail = FALSE)

## the lower side M- over 0.1 <= F <= 0.9
psup(0.4, 30, statistic = "bj", alternative = "less", range = c(0.1, 0.9))
}
\keyword{distribution}
