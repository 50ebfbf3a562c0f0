\name{ell.band}
\alias{ell.band}
\alias{print.ell_band}
\alias{plot.ell_band}
\title{Exact Simultaneous ECDF Band from Pointwise Binomial Levels}
\description{
  The band of the equal-local-levels statistic (Aldor-Noiman et al. 2013), the one drawn around
  PIT and rank ECDFs (Saeilynoja, Buerkner and Vehtari 2022): at each point \eqn{u = F(x)} the
  counts \eqn{k = n F_n(x)} with both binomial tails \eqn{P(B \le k)}{P(B <= k)} and
  \eqn{P(B \ge k)}{P(B >= k)} at least \eqn{\gamma / 2}{gamma / 2}, \eqn{B \sim
  Binomial(n, u)}{B ~ Binomial(n, u)}, with \eqn{\gamma}{gamma} the largest level at which the
  whole ECDF stays inside with probability at least \eqn{1 - \alpha}{1 - alpha}, computed
  exactly.
}
\usage{
ell.band(n, points, alpha = 0.05, ...)
\method{plot}{ell_band}(x, counts = NULL, plot_diff = FALSE, labels = NULL, col = NULL,
     band.col = "#1f77b433", xlab = "u = F(x)", ylab = NULL, main = NULL, ...)
}
\arguments{
  \item{n}{the number of values of the ECDF.}
  \item{points}{a whole number \eqn{K \ge 1}{K >= 1} (the points \eqn{j / (K + 1)},
    \eqn{j = 1, \dots, K}: PIT values, or ranks \eqn{0, \dots, K}), a vector of values of F in
    \eqn{[0, 1]}, or a discrete distribution (a library text such as \code{"binomial:4,0.3"},
    a bandcore distribution object, or an R name with its parameters in \code{\dots}): its
    atoms.}
  \item{alpha}{one minus the simultaneous level, in \eqn{(0, 1)}.}
  \item{x}{a result of \code{ell.band}.}
  \item{counts}{ECDFs to draw: counts at the band's points, a vector or a matrix with one row
    per ECDF.}
  \item{plot_diff}{draw the difference \eqn{F_n - F} instead of the ECDF (as bayesplot's
    \code{ppc_pit_ecdf(plot_diff = TRUE)}).}
  \item{labels, col, band.col, xlab, ylab, main}{the legend's labels, the curves' and the
    band's colours, axis labels and title.}
  \item{\dots}{for \code{ell.band} the parameters of an R distribution name; for \code{plot}
    further graphical parameters.}
}
\details{
  The coverage is a step function of \eqn{\gamma}{gamma}: it steps at the values
  \eqn{2 P(B \le k)}{2 P(B <= k)} and \eqn{2 P(B \ge k)}{2 P(B >= k)}; \eqn{\gamma}{gamma} is
  the one at which the band still covers, every coverage an exact crossing probability of the
  library's engine. An ECDF leaves the band exactly when the ell test's p-value
  (\code{exact.sup.test(..., statistic = "ell")} against a discrete F with these atoms) is at
  most \code{alpha}.
}
\value{
  A data frame of class \code{c("ell_band", "data.frame")} with columns \code{u},
  \code{lower}, \code{upper} (counts), \code{ecdf_lower}, \code{ecdf_upper} (as ECDF values)
  and \code{difference_lower}, \code{difference_upper} (as \eqn{F_n - F}), and attributes
  \code{gamma}, \code{coverage}, \code{coverage_above} (just above \code{gamma}), \code{n} and
  \code{alpha}; usable with ggplot2 (\code{geom_step}) or base graphics.
}
\seealso{\code{\link{sbc.test}}, \code{\link{exact.sup.test}}}
\examples{
b <- ell.band(100, 20)
attr(b, "gamma")
head(b)
x <- runif(100)
plot(b, counts = sapply(b$u, function(u) sum(x <= u)), plot_diff = TRUE)
}
\keyword{distribution}
\keyword{hplot}
