\name{exact.sup.test}
\alias{exact.sup.test}
\alias{bandcore_statistics}
\title{Exact Higher-Criticism, Berk-Jones and Renyi Tests for a Continuous, Discrete or Mixed F}
\description{
  The one-sample test of \code{x} against a hypothesised distribution function \code{y} by a
  sup-type statistic beyond Kolmogorov-Smirnov, with its exact p-value
  \eqn{P(T \ge t)}{P(T >= t)} for any F: continuous, purely discrete (count data) or mixed.
  The result is an \code{"htest"} object like that of \code{\link{exact.ks.test}}.
}
\usage{
exact.sup.test(x, y, ..., statistic = c("bj", "hc", "rbj", "renyi", "renyi-upper", "ell"),
               alternative = c("two.sided", "less", "greater"), range = NULL,
               nan.policy = c("omit", "raise", "propagate"))
bandcore_statistics()
}
\arguments{
  \item{x}{a numeric vector of data values; missing values under \code{nan.policy}, infinite
    values refused.}
  \item{y}{the hypothesised distribution function, as for \code{\link{exact.ks.test}} (a name
    such as \code{"ppois"} with its parameters in \code{...}, an R function taken as
    continuous, a step function, or a bandcore distribution object).}
  \item{\dots}{parameters of the distribution named by \code{y}.}
  \item{statistic}{\code{"bj"}: Berk-Jones, \eqn{\sup K(F_n, F)}{sup K(F_n, F)};
    \code{"hc"}: higher criticism, \eqn{\sup \sqrt{n} (F_n - F) / \sqrt{F (1 - F)}}{sup sqrt(n)
    (F_n - F) / sqrt(F (1 - F))}; \code{"rbj"}: reversed Berk-Jones, \eqn{\sup K(F, F_n)}{sup
    K(F, F_n)} with \eqn{F_n}{F_n} taken within \eqn{[1/n, 1 - 1/n]}; \code{"renyi"}:
    \eqn{\sup (F_n - F) / F}{sup (F_n - F) / F}; \code{"renyi-upper"}:
    \eqn{\sup (F_n - F) / (1 - F)}{sup (F_n - F) / (1 - F)}; \code{"ell"}: equal local levels,
    \eqn{\sup -\log P(B \ge n F_n)}{sup -log P(B >= n F_n)} above F and
    \eqn{-\log P(B \le n F_n)}{-log P(B <= n F_n)} below, \eqn{B \sim Bin(n, F)}{B ~ Bin(n, F)},
    each tail doubled two-sided; with
    \eqn{K(x, y) = x \log(x/y) + (1-x) \log((1-x)/(1-y))}{K(x, y) = x log(x/y) + (1-x)
    log((1-x)/(1-y))}.}
  \item{alternative}{the side: \code{"greater"} where the CDF of \code{x} lies above F (HC+,
    \eqn{M^+}{M+}), \code{"less"} below, \code{"two.sided"} either (for hc and renyi the
    absolute deviation, for bj \eqn{\max(M^+, M^-)}{max(M+, M-)}).}
  \item{range}{\code{c(a, b)}: the supremum runs over the points where
    \eqn{a \le F \le b}{a <= F <= b}; \code{NULL} for the default: hc \eqn{1/n \le F \le
    1/2}{1/n <= F <= 1/2} one-sided and \eqn{1/n \le F \le 1 - 1/n}{1/n <= F <= 1 - 1/n}
    two-sided, bj, rbj and ell all of \eqn{[0, 1]}, renyi \eqn{[1/n, 1]}, renyi-upper
    \eqn{[0, 1 - 1/n]}.}
  \item{nan.policy}{what to do with missing values, as in \code{\link{exact.ks.test}}: \code{"omit"}
    (the default) drops them with a warning, \code{"raise"} refuses them, \code{"propagate"}
    gives an \code{NA} result; infinite values are refused.}
}
\details{
  Every one of these statistics is a supremum of a function of \eqn{F_n(x)} and \eqn{F(x)}
  (with the left limits at the jumps of F, as for \code{\link{exact.ks.test}}), so that
  \eqn{T \ge t}{T >= t} is the event that the empirical distribution function of \eqn{n}
  uniform samples leaves a band; the bandcore library inverts the statistic at every count to
  build that band and computes the crossing probability, with full relative precision.
  With a range, the statistic has atoms at the range's ends even for a continuous F.
}
\value{
  An object of class \code{"htest"} with \code{statistic} (named by the library as
  \code{bandprob} and Python name it: \code{"bj"}, \code{"bj+"}, \code{"bj-"}, \code{"hc+"}, ...),
  \code{p.value}, \code{alternative}, \code{method} (which names the range),
  \code{data.name}, \code{exact} (\code{TRUE}), \code{range} (its ends \code{a} and \code{b}:
  not \code{parameter}, where \code{broom::tidy()} takes one number), and \code{location} (the sample value where the statistic is attained), \code{level} (F
  there), \code{sign} (+1 where the CDF of \code{x} lies above F), \code{diagnostics},
  \code{underflow} and \code{warnings} as for \code{\link{exact.ks.test}}.

  \code{bandcore_statistics()}: the library's list of its one-sample statistics, a data frame
  with \code{name} (as \code{statistic} takes it; \code{"ks"} is \code{\link{exact.ks.test}}'s),
  \code{title}, \code{local_value} (of the upper side), \code{description},
  \code{default_range} and \code{sup} (a sup statistic of \code{exact.sup.test}).
}
\references{
  Berk, R. H. and Jones, D. H. (1979). Goodness-of-fit test statistics that dominate the
  Kolmogorov statistics. \emph{Z. Wahrscheinlichkeitstheorie verw. Gebiete} 47, 47--59.

  Donoho, D. and Jin, J. (2004). Higher criticism for detecting sparse heterogeneous mixtures.
  \emph{Annals of Statistics} 32, 962--994.

  Jager, L. and Wellner, J. A. (2007). Goodness-of-fit tests via phi-divergences.
  \emph{Annals of Statistics} 35, 2018--2053.
}
\seealso{\code{\link{exact.ks.test}}}
\examples{
# Rutherford and Geiger's counts of alpha particles in 2608 intervals against Poisson(3.87)
counts <- rep(0:14, c(57, 203, 383, 525, 532, 408, 273, 139, 45, 27, 10, 4, 0, 1, 1))
exact.sup.test(counts, "ppois", 3.87, statistic = "bj")
exact.ks.test(counts, "ppois", 3.87)
}
