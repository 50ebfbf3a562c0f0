# Every test of the package returns an htest made here, with one set of fields: R's (statistic,
# p.value, alternative, method, data.name, as print.htest and broom's tidy() and glance() read
# them), exact, then the library's findings (location and sign of the statistic, whether the
# p-value underflowed, the warnings) and what a test adds (estimate, diagnostics, ...). The
# library's warnings and its sentence on an underflow are raised here as R warnings, once.

# ks.test's words for the alternatives, of one sample against F or of x against y.
alternative_text <- function(alternative, samples = c("one", "two")) {
  against <- if (match.arg(samples) == "one") "the null hypothesis" else "that of y"
  c(two.sided = "two-sided", less = paste("the CDF of x lies below", against),
    greater = paste("the CDF of x lies above", against))[[alternative]]
}

# ks.test's name of the statistic by side: D, D^+ = sup (F_n - F), D^- = sup (F - F_n).
side_name <- function(base, alternative) c(two.sided = base, greater = paste0(base, "^+"), less = paste0(base, "^-"))[[alternative]]

# res: the library's result as a list (statistic, p.value, and where it has them location,
# sign, underflow, warnings, diagnostics); name: the statistic's name in the htest; extra: the
# test's own fields, after the common ones; notes: warnings of the R side, after the library's.
test_htest <- function(res, name, alternative, method, data_name, exact = TRUE, samples = "one",
                       estimate = NULL, extra = list(), notes = character()) {
  warnings <- c(as.character(res$warnings), notes)
  for (w in warnings) warning(w, call. = FALSE)
  underflow <- isTRUE(res$underflow)
  if (underflow) warning(.bc_underflow_notice(), call. = FALSE)
  field <- function(value) if (is.null(value)) NA_real_ else value
  out <- list(statistic = setNames(field(res$statistic), name), p.value = field(res$p.value),
              alternative = alternative_text(alternative, samples), method = method, data.name = data_name,
              exact = exact)
  if (!is.null(estimate)) out$estimate <- estimate
  out <- c(out, list(location = field(res$location), sign = if (is.null(res$sign)) NA_integer_ else res$sign,
                     underflow = underflow, warnings = warnings))
  if (!is.null(res$diagnostics)) out$diagnostics <- res$diagnostics[setdiff(names(res$diagnostics), "warnings")]
  structure(c(out, extra), class = "htest")
}

# The result of a test of a sample holding NA under nan.policy = "propagate": NA, in the same
# fields.
missing_htest <- function(name, alternative, method, data_name, samples = "one") {
  test_htest(list(), name, alternative, paste0(method, " (the sample holds NA: nan.policy = \"propagate\")"),
             data_name, exact = NA, samples = samples)
}
