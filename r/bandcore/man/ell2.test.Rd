\name{ell2.test}
\alias{ell2.test}
\title{Exact Two-Sample Equal-Local-Levels Test}
\description{
  The equal-local-levels statistic for two samples: at the end of every block of tied pooled
  values, minus the log of the hypergeometric tail of the number of \code{x} among the first
  \eqn{N} pooled values (upper side: the CDF of \code{x} above that of \code{y}; each tail
  doubled two-sided), the statistic the largest of them, with its exact p-value given the ties
  (every labelling of the pooled sample equally likely). For an ECDF against a second sample,
  such as a posterior predictive one, or for two chains' rank ECDFs.
}
\usage{
ell2.test(x, y, alternative = c("two.sided", "less", "greater"))
}
\arguments{
  \item{x, y}{numeric vectors of finite values.}
  \item{alternative}{the side, as in \code{\link{exact.ks.test}}.}
}
\value{An object of class \code{"htest"} with the components of \code{\link{exact.ks.test}}'s
  (\code{statistic} named \code{"ELL"}, \code{"ELL^+"} or \code{"ELL^-"}), and \code{ties}.}
\seealso{\code{\link{exact.ks.test}}, \code{\link{sbc.test}}}
\examples{
ell2.test(c(1, 2, 2, 3, 5, 7), c(2, 4, 4, 6, 8, 9, 9))
}
\keyword{htest}
