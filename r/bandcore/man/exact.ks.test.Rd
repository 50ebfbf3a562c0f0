\name{exact.ks.test}
\alias{exact.ks.test}
\alias{exact.ks.test.default}
\alias{exact.ks.test.formula}
\alias{ks.counts}
\alias{ks2.counts}
\title{Exact Kolmogorov-Smirnov Tests: One Sample against a Continuous, Discrete or Mixed F,
  and Two Samples with Ties}
\description{
  The one-sample Kolmogorov-Smirnov test of \code{x} against a hypothesised distribution
  function \code{y} with its exact p-value \eqn{P(D_n \ge d)}, valid whether \code{y} is
  continuous, purely discrete (count data) or mixed. The result is an \code{"htest"} object
  like that of \code{\link[stats]{ks.test}}. With a second sample \code{y} it is the
  two-sample test, whose exact p-value holds also when the samples hold ties;
  \code{ks2.counts} is that test for data that come counted, and \code{ks.counts} the
  one-sample test of counted data (a \code{table}, or values with their counts): the test of
  the expanded sample, whose size may reach \eqn{2 \times 10^9}{2 x 10^9} for a purely
  discrete F.
}
\usage{
exact.ks.test(x, ...)
\method{exact.ks.test}{default}(x, y, ..., alternative = c("two.sided", "less", "greater"),
              exact = NULL, estimate = FALSE, B = 10000, seed = 1,
              nan.policy = c("omit", "raise", "propagate"))
\method{exact.ks.test}{formula}(formula, data, subset, na.action, ...)
ks2.counts(values, x_counts, y_counts, alternative = c("two.sided", "less", "greater"))
ks.counts(x, y, ..., counts = NULL, alternative = c("two.sided", "less", "greater"))
}
\arguments{
  \item{counts}{for \code{ks.counts}: how often each value of \code{x} occurs (whole
    numbers); \code{NULL} when \code{x} is a one-way \code{table}, whose names are the values.}
  \item{x}{a numeric vector of data values; \code{NA} and \code{NaN} are missing values
    (see \code{nan.policy}), infinite values are refused.}
  \item{y}{the hypothesised distribution function: the name of one (\code{"pnorm"},
    \code{"ppois"}, \ldots) or the function itself (\code{ppois}, as \code{ks.test} users write
    it), with its parameters in \code{...}; any other R function (taken as continuous unless it
    jumps at the sample's values, see Details); a step function such as the \code{\link[stats]{ecdf}} of a reference sample
    (taken as discrete); or a distribution object made by \code{\link{bandcore_distribution}},
    \code{\link{discrete_distribution}} or \code{\link{mixed_distribution}}; or a numeric
    vector, a second sample, for the two-sample test (its missing values under
    \code{nan.policy} too).}
  \item{\dots}{parameters of the distribution named by \code{y}; for the formula method, the
    arguments of the default method (\code{y}, its parameters, \code{alternative},
    \code{exact}, \ldots).}
  \item{exact}{as in \code{\link[stats]{ks.test}}: \code{NULL} (the default) or \code{TRUE}
    gives the exact p-value, which is always available here (at any \eqn{n}, with ties, for
    any F); \code{FALSE} gives the p-value of the limiting law instead, for comparison with the
    classical approximation (see Asymptotic p-values).}
  \item{estimate}{if \code{TRUE}, the parameters of the family named by \code{y} are
    estimated from \code{x} by maximum likelihood and the p-value is that of the parametric
    bootstrap, as \code{\link{bootstrap.ks.test}} (two-sided only; \code{exact} is not taken).}
  \item{B, seed}{the number of bootstrap replicates and the seed of the bootstrap's generator,
    with \code{estimate = TRUE}.}
  \item{formula}{a formula \code{v ~ 1} (one sample: \code{v} against the distribution
    given as \code{y = }) or \code{v ~ g} (two samples: the values of \code{v} in the two
    groups of the factor \code{g}, which must have exactly two levels).}
  \item{data}{an optional data frame (or matrix) holding the variables of the formula.}
  \item{subset}{an optional vector selecting the observations to use. It is the third
    argument, as in every formula method: give the distribution as \code{y = "pnorm"}, not
    in third place (which is refused with a message saying so).}
  \item{na.action}{what to do with \code{NA}s, \code{getOption("na.action")} (which drops
    them) by default.}
  \item{alternative}{the alternative hypothesis, as in \code{\link[stats]{ks.test}}:
    \code{"two.sided"} uses \eqn{D_n}, \code{"greater"} uses
    \eqn{D_n^+ = \sup_x (F_n(x) - F(x))}{D_n^+ = sup (F_n(x) - F(x))} (the CDF of \code{x} lies
    above F somewhere) and \code{"less"} uses
    \eqn{D_n^- = \sup_x (F(x) - F_n(x))}{D_n^- = sup (F(x) - F_n(x))}, each also over the left
    limits. For two samples F is the empirical distribution function of \code{y}:
    \code{"greater"} uses \eqn{\sup_x (F_x(x) - F_y(x))}{sup (F_x(x) - F_y(x))}, the CDF of
    \code{x} lying above that of \code{y}, as in \code{\link[stats]{ks.test}}.}
  \item{nan.policy}{what to do with missing values (\code{NA}, \code{NaN}), by the bandcore
    library's one policy (the same in Python's \code{nan_policy} and in \code{bandprob}):
    \code{"omit"} (the default, as \code{\link[stats]{ks.test}} drops \code{NA}) drops them
    with a warning that says how many; \code{"raise"} makes them an error; \code{"propagate"}
    gives \code{NA} as the statistic and p-value. An infinite value is an error under every
    policy: in a sample it is a fault of the data far more often than an observation.}
  \item{values}{the distinct values of the pooled data, strictly ascending.}
  \item{x_counts, y_counts}{the number of times each of \code{values} occurs in the first and
    in the second sample: whole numbers \eqn{\ge 0}{>= 0} (a value may occur in one sample
    only).}
}
\details{
  The statistic is \eqn{D_n = \sup_x |F_n(x) - F(x)|}, the supremum running also over the left
  limits \eqn{F_n(x-) - F(x-)}; on the atoms of a discrete F this is what the test's theory
  requires. Its exact law under \eqn{H_0} is the probability that the empirical distribution
  function of \eqn{n} uniform samples stays inside a band whose steps are moved to the ends of
  the jumps of F; the bandcore library computes it, and the p-value keeps its full relative
  precision however small it is.

  The R discrete distributions \code{ppois}, \code{pbinom}, \code{pgeom}, \code{pnbinom}
  (with \code{prob} or \code{mu}) and \code{phyper}, by name or as the function, are the
  library's families \code{poisson}, \code{binomial}, \code{geometric},
  \code{negative-binomial} and \code{hypergeometric}; the library lists their atoms, and a
  count far in the tail (100 under \code{ppois} with \code{lambda = 33}, of probability
  \eqn{3.5 \times 10^{-21}}) lies in the support, without a warning. \code{psignrank} and
  \code{pwilcox} are turned into their atoms \eqn{0, 1, \ldots}{0, 1, ...} up to where less
  than \eqn{10^{-18}} of the mass is left above.

  Any other function is tested by the library's jump rule at the sample's values: F jumps at
  \eqn{x} when it rises by more than \eqn{10^{-12}} from the next double below \eqn{x} (and far
  more than one double further down), or just below \eqn{x} (R's discrete functions jump at
  \eqn{k - 10^{-7}}). A function that does not jump there is taken as a continuous F and
  evaluated at the sample (under a continuous F the law of \eqn{D_n} does not depend on F);
  ties in \code{x} under it give a warning, since its jumps may lie between the values. A
  function that jumps at the sample and is constant between the whole numbers is the step
  function on the whole numbers it is (\code{function(q) ppois(q, 4)} gives the exact test of
  \code{ppois} with \code{lambda = 4}); one that jumps elsewhere is an error that says how to
  give a discrete F: by name, as a step function or with \code{\link{discrete_distribution}}.

  Before the test the library checks the sample against F: values that lie on no atom of a
  discrete F, values outside the support of F and ties under a continuous F are each reported
  with an R \code{\link{warning}} (values within a relative \eqn{10^{-9}} of an atom are taken
  as that atom, also with a warning). A p-value below the smallest normal double is reported as
  0, with a warning.

  The names \code{"pnorm"}, \code{"pexp"}, \code{"punif"}, \code{"pgamma"}, \code{"pbeta"},
  \code{"plnorm"}, \code{"pweibull"}, \code{"pchisq"}, \code{"pt"}, \code{"plogis"} and
  \code{"pcauchy"} with R's (central) parameters are the library's own families.
}
\section{Asymptotic p-values}{
  With \code{exact = FALSE} the statistic, its location and the checks of the sample are those
  of the exact test; only the p-value comes from the limiting law, computed by the library
  (\code{bandcore::ks_asymptotic_sf}, no exact law is computed for one sample): for
  \code{"two.sided"} Kolmogorov's law of \eqn{\sqrt{n} D_n}{sqrt(n) D_n},
  \eqn{P(K \ge t) = 2 \sum_{k \ge 1} (-1)^{k-1} e^{-2 k^2 t^2}}{P(K >= t) = 2 sum (-1)^(k-1) exp(-2 k^2 t^2)},
  and for the one-sided statistics Smirnov's \eqn{e^{-2 n d^2}}{exp(-2 n d^2)}, as
  \code{\link[stats]{ks.test}(exact = FALSE)}; for two samples the same at
  \eqn{n = m n / (m + n)}{n = m n / (m + n)}. The method text says so, and that the limit is
  conservative for an F with jumps and for two samples with ties. At small \eqn{n} the limit
  may be far from the exact p-value.
}
\section{The formula method}{
  As \code{\link[stats]{ks.test}}'s formula method (R \eqn{\ge}{>=} 4.1):
  \code{exact.ks.test(v ~ g, data)} is the two-sample test of the values of \code{v} in the
  first level of \code{g} against those in the second, with the level names in the
  alternative (\code{"the CDF of control lies below that of treated"}), the data name
  \code{"v by g"} and the components \code{response} and \code{groups};
  \code{exact.ks.test(v ~ 1, data, y = "ppois", lambda = 4)} is the one-sample test of
  \code{v}. The model frame drops \code{NA}s by default.
}
\section{Two samples}{
  For samples \code{x} of size \eqn{m} and \code{y} of size \eqn{n} with empirical
  distribution functions \eqn{F_m} and \eqn{G_n} the statistic is
  \eqn{D = \sup_x |F_m(x) - G_n(x)|}{D = sup |F_m(x) - G_n(x)|} (or its one-sided forms), a
  multiple of \eqn{1/(mn)}{1/(m n)}. Under \eqn{H_0} (both samples from one distribution,
  continuous or not) every assignment of the pooled values to the two samples is equally
  likely, so the exact p-value \eqn{P(D \ge d)} is conditional on the pooled sample's ties:
  the bandcore library computes it from \eqn{m}, \eqn{n} and the sizes of the blocks of equal
  pooled values, with full relative precision in the tail (samples that do not overlap give
  \eqn{P(D = 1) = 2/{m+n \choose m}}{P(D = 1) = 2 / choose(m + n, m)}). The method text says
  when the pooled sample holds ties. \code{ks2.counts(values, x_counts, y_counts)} gives the
  same test as \code{exact.ks.test(rep(values, x_counts), rep(values, y_counts))}.
}
\section{Interrupting}{
  A long computation (at \eqn{n = 10^7} the test takes about half a minute) stops on a user
  interrupt (Ctrl-C) well within a second (measured: 0.06 s at \eqn{n = 10^7}): the library
  computes on a thread of its own while R's thread checks for an interrupt every 50 ms; on one
  the computation stops, its threads are joined and R handles the interrupt as usual
  (\code{tryCatch(..., interrupt = )} catches it). The same holds for \code{\link{pks}},
  \code{\link{qks}}, \code{\link{ks.critical}}, \code{\link{ks.band}},
  \code{\link{ks.power}}, \code{\link{ecdf_crossing}} and \code{\link{ecdf_noncrossing}}.
}
\value{
  A list of class \code{"htest"} with components
  \item{statistic}{the value of the statistic, named \code{"D"}, \code{"D^+"} or
    \code{"D^-"} as in \code{\link[stats]{ks.test}}.}
  \item{p.value}{the exact p-value \eqn{P(D_n \ge d)} under \eqn{H_0} (for two samples given
    the pooled sample's ties).}
  \item{alternative}{a description of the alternative hypothesis.}
  \item{method}{the test, with the kind of F (continuous, discrete or mixed), or
    \code{"Exact two-sample Kolmogorov-Smirnov test"}, followed by \code{" (with ties)"} when
    the pooled sample holds ties; \code{"Asymptotic ..."} with a note on the limiting law
    for \code{exact = FALSE}.}
  \item{data.name}{the name of the data.}
  \item{exact}{\code{TRUE} for the exact p-value, \code{FALSE} for the limiting law's, as in
    \code{\link[stats]{ks.test}}. These six components, in this order, are those of every
    \code{"htest"}, so that its consumers (\code{print}, \code{broom::tidy}) read it as
    they read \code{\link[stats]{ks.test}}'s; the following are this package's.}
  \item{location}{the sample value at which \eqn{D_n} is attained (at it or just left of it;
    for two samples the pooled value at whose block it is attained).}
  \item{sign}{\code{+1} if \eqn{F_n} lies above F there, \code{-1} if below (for two samples:
    the CDF of \code{x} above or below that of \code{y}).}
  \item{ties}{(two samples) \code{TRUE} when the pooled sample holds equal values.}
  \item{diagnostics}{(one sample) the library's counts from the check of the sample against F: a list with
    \code{moved_to_atoms} (values taken as their nearest atom) and \code{largest_move},
    \code{off_atoms} (values of a discrete F's sample on no atom) and
    \code{largest_off_atom_distance}, \code{outside_support} and \code{ties} (repeated values
    under a continuous F).}
  \item{underflow}{\code{TRUE} when the p-value is below the smallest normal double and is
    reported as 0 (with the library's warning saying so).}
  \item{warnings}{the library's findings in words (a character vector, empty when the sample
    fits F), with the notes of F (probabilities normalised to 1, say); each is also raised as
    an R warning.}
  Every test of the package (\code{\link{exact.sup.test}}, \code{\link{bootstrap.ks.test}},
  \code{\link{ks.counts}}, \code{\link{ell2.test}}, the tests of \code{\link{sbc.test}}) gives
  its result with these components (\code{NA} where a test has none), so that
  \code{broom::tidy()} and \code{broom::glance()} give their usual columns
  (\code{statistic}, \code{p.value}, \code{method}, \code{alternative}, and
  \code{estimate1}, \ldots for estimated parameters).
}
\seealso{\code{\link{pks}} for the law of the statistic, \code{\link{bootstrap.ks.test}} for
  estimated parameters, \code{\link{ks.critical}},
  \code{\link{ks.band}}, \code{\link{ks.power}}, \code{\link[stats]{ks.test}}.}
\examples{
## counts from a hypothesised Poisson(4) distribution
x <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
exact.ks.test(x, "ppois", 4)
## the same test, the function given as ks.test users write it, or as a function of one's own
exact.ks.test(x, ppois, 4)$p.value
exact.ks.test(x, function(q) ppois(q, 4))$p.value

## a missing value is dropped, with a warning; nan.policy = "raise" refuses it
suppressWarnings(exact.ks.test(c(x, NA), ppois, 4))$p.value

## continuous F: the same p-value as ks.test(exact = TRUE)
z <- c(0.42, 1.37, -0.21, 0.88, 2.10, -1.05, 0.13, 0.66, -0.47, 1.92)
exact.ks.test(z, "pnorm")

## one-sided: are the counts smaller than Poisson(4) counts (F_n above F)?
exact.ks.test(x, "ppois", 4, alternative = "greater")

## a value off the atoms of a Poisson F is warned about
withCallingHandlers(exact.ks.test(c(x, 4.5), "ppois", 4),
                    warning = function(w) {message("warning: ", conditionMessage(w)); invokeRestart("muffleWarning")})

## against the empirical distribution of a reference sample
exact.ks.test(c(1, 2, 2, 3, 5), ecdf(c(1, 1, 2, 2, 3, 4, 5, 5)))

## two samples with ties: the p-value given the pooled sample's blocks of equal values
a <- c(1, 2, 2, 3, 5, 5)
b <- c(1, 2, 3, 3, 4, 4, 6)
exact.ks.test(a, b)
exact.ks.test(a, b, alternative = "greater")
## the same data counted
ks2.counts(1:6, c(1, 2, 1, 0, 2, 0), c(1, 1, 2, 2, 0, 1))

## the limiting law, as ks.test(exact = FALSE), beside the exact p-value
exact.ks.test(z, "pnorm", exact = FALSE)$p.value
exact.ks.test(x, "ppois", 4, exact = FALSE)$method

## the formula method
d <- data.frame(v = c(a, b), g = rep(c("a", "b"), c(length(a), length(b))))
exact.ks.test(v ~ g, data = d)
exact.ks.test(v ~ 1, data = d, y = "ppois", lambda = 3)

## parameters estimated from the data: the parametric bootstrap
exact.ks.test(z, "pnorm", estimate = TRUE, B = 2000)
}
\keyword{htest}
