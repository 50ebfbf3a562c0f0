\name{sup.test.batch}
\alias{sup.test.batch}
\title{Exact Sup Tests of Many Samples}
\description{
  The tests of \code{\link{exact.sup.test}} for many samples against one F, on the library's
  threads: samples of one size whose statistics are equal (frequent for a discrete F) share
  one computation, and each p-value is the single test's to the last bit.
}
\usage{
sup.test.batch(x, y, ..., statistic = "bj",
               alternative = c("two.sided", "less", "greater"), range = NULL,
               workers = NULL, nan.policy = c("omit", "raise", "propagate"))
}
\arguments{
  \item{x}{the samples: the columns of a matrix or data frame, or the elements of a list.}
  \item{y, \dots}{the distribution F, as for \code{\link{exact.sup.test}}.}
  \item{statistic, alternative, range}{as for \code{\link{psup}}.}
  \item{workers}{the number of threads (0 or negative: every CPU the process may use);
    \code{NULL}, the default, is the library's, every CPU. The results do not depend on it.}
  \item{nan.policy}{missing values in each sample, as for \code{\link{exact.sup.test}}.}
}
\value{
  A data frame with one row per sample (named after the samples) and columns \code{n},
  \code{statistic}, \code{p.value}, \code{location}, \code{level} and \code{sign} (those of
  \code{\link{exact.sup.test}}; \code{NA} for a sample with \code{NA} under
  \code{nan.policy = "propagate"}); its attribute \code{"statistic"} is the library's name of
  the statistic with its side.
}
\seealso{\code{\link{exact.sup.test}}, \code{\link{psup}}}
\examples{
set.seed(1)
samples <- replicate(5, rpois(40, 3), simplify = FALSE)
sup.test.batch(samples, "ppois", 3, statistic = "hc")
}
\keyword{htest}
