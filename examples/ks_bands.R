# The two KS bands of the R package, side by side, for count data against Poisson(4):
# the confidence band around the ECDF (plot(ks.band(x))) and the acceptance band around F
# (plot(ks.band(x, y, ...), band = "acceptance")), which the ECDF leaves when the test rejects.
# Usage: Rscript examples/ks_bands.R OUT.png
out <- commandArgs(trailingOnly = TRUE)
if (length(out) != 1L) stop("usage: Rscript examples/ks_bands.R OUT.png")
library(bandcore)
x <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
b <- ks.band(x, "ppois", 4)
png(out, width = 1300, height = 460, res = 100)
par(mfrow = c(1, 2), cex.main = 0.95)
plot(b)                                           # band = "confidence", the default
plot(b, band = "acceptance")
dev.off()
