#ifndef BANDCORE_NUMERICS_POISSON_WINDOW_CONVOLUTION_HPP
#define BANDCORE_NUMERICS_POISSON_WINDOW_CONVOLUTION_HPP

#include <memory>
#include <vector>

namespace bandcore::detail {

// P(Poisson(lambda) = m) in long double for lambda > 0, m >= 0: the saddle-point form
// (Loader 2000) from lambda = 1 on, the log form below.
long double poisson_pmf_extended(long lambda_count, long double lambda);

// The counts m = first .. first + count - 1 of a Poisson(lambda) PMF whose terms are at least
// exp(-cut) of the largest: outside them every term is smaller.
struct PoissonRange {
    long first = 0;
    long count = 1;
};
PoissonRange poisson_range(long double lambda, long double cut);

// The terms P(Poisson(lambda) = m) for m on the range, from the mode outwards by the ratios of
// neighbours with one taken afresh every 32.
std::vector<long double> poisson_terms(long double lambda, PoissonRange range);
void poisson_terms(long double lambda, PoissonRange range, std::vector<long double>& terms);

// max(0, v[0], v[1], ...).
double largest_entry(const std::vector<double>& v);

// v[i] 2^shift for every i: exact products while they stay normal doubles.
void scale_by_power_of_two(std::vector<double>& v, int shift);

// The buffers and FFT plans of the convolutions below, kept from one call to the next by a
// caller that makes many (a chain over places): one per thread at a time.
class ConvolutionWorkspace {
public:
    ConvolutionWorkspace();
    ~ConvolutionWorkspace();
    ConvolutionWorkspace(const ConvolutionWorkspace&) = delete;
    ConvolutionWorkspace& operator=(const ConvolutionWorkspace&) = delete;

    struct Buffers;
    Buffers& buffers() { return *buffers_; }

private:
    std::unique_ptr<Buffers> buffers_;
};

// A kernel of a window convolution: K(first + j) = terms[j], 0 elsewhere. A Poisson kernel
// (poisson_rate > 0, its terms those of Poisson(poisson_rate) on a range, its terms farther
// than poisson_reach from the rate negligible) gives its tilted spectra in closed form.
struct WindowKernel {
    const std::vector<long double>& terms;
    long first = 0;
    long double poisson_rate = 0;
    long poisson_reach = 0;
};

// The convolution of a window of positive values with a log-concave kernel, on a window of
// outputs only:
//   y[i] = sum_c x[c] K(out_first + i - c),  i = 0 .. out_count - 1.
//
// Every output of at least exp(relevance_log) * max(y) keeps the relative precision of a sum of
// positive terms (about 1e-14); the smaller ones may be 0. Narrow cases are summed directly.
// Wide ones go through FFTs of exponentially tilted copies (x[c] e^(theta c), the kernel
// likewise): a tilt moves the peak of the tilted output to any place, where the FFT's error, a
// small share of the peak, is a small share of the value too; each output is taken from the
// tilt in which it stands highest, and tilts are added until every output that matters is
// resolved. That the outputs are log-concave (x is, being a truncated convolution of
// log-concave terms, and so is the kernel) makes the tilt to the next place predictable from
// the log-slopes already resolved. The idea of the shifts is that of H. Wilson and U. Keich
// (2016), "Accurate pairwise convolutions of non-negative vectors via FFT", Computational
// Statistics & Data Analysis 101. Only the kernel's terms that reach the window of outputs
// enter, and the FFT's length is that of the window and the kernel's reach, not of the whole
// output (the wrapped-around parts of the cyclic convolution fall outside the window; for a
// Poisson kernel, whose spectrum holds all its terms, they are its terms beyond the range).
// y is resized to out_count.
void window_convolution(const std::vector<double>& x, const WindowKernel& kernel, long out_first, long out_count,
                        double relevance_log, ConvolutionWorkspace& workspace, std::vector<double>& y);

// The same by the direct sum in long double (the reference in tests, and the narrow case).
std::vector<double> window_convolution_direct(const std::vector<double>& x, const WindowKernel& kernel, long out_first,
                                              long out_count);

// P(Binomial(t, p) = k) in long double, with the relative precision of the saddle-point form
// (Loader 2000), t < 2^31; p and q = 1 - p given apart, each with its own digits (a p near 1
// keeps those of q).
long double binomial_pmf_extended(long k, long t, long double p, long double q);
long double binomial_pmf_extended(long k, long t, long double p);
// Its log (-infinity where it is 0), for the terms below the range of long double.
long double binomial_log_pmf_extended(long k, long t, long double p, long double q);

// The counts first .. last of Binomial(t, p) whose terms are at least exp(-cut) of the largest.
struct BinomialRange {
    long first = 0;
    long last = 0;
};
BinomialRange binomial_range(long t, long double p, long double q, long double cut);

// The terms of Binomial(t, p) on a range, from the mode outwards by the ratios of neighbours.
std::vector<long double> binomial_terms(long t, long double p, long double q, BinomialRange range);
void binomial_terms(long t, long double p, long double q, BinomialRange range, std::vector<long double>& terms);

// sum_{h = from}^{to} of a unimodal sequence of positive terms whose mode is mode: fresh(h)
// is the term h, up(h) the ratio of term h + 1 to term h and down(h) that of term h - 1 to term
// h. Summed outwards from the point of from .. to nearest the mode (whose terms never underflow
// unless the whole sum does), each way until a term falls below 1e-22 of the sum, the terms by
// the ratios with one taken afresh every 32.
template <typename Fresh, typename Up, typename Down>
long double unimodal_sum(long from, long to, long mode, Fresh&& fresh, Up&& up, Down&& down) {
    if (from > to) return 0;
    const long start = mode < from ? from : (mode > to ? to : mode);
    long double total = 0, term = fresh(start);
    for (long h = start, j = 0; h <= to; ++h, ++j) {
        if (j > 0) term = j % 32 == 0 ? fresh(h) : term * up(h - 1);
        total += term;
        if (term <= 1e-22L * total) break;
    }
    if (start == from) return total;
    term = fresh(start - 1);
    for (long h = start - 1, j = 0; h >= from; --h, ++j) {
        if (j > 0) term = j % 32 == 0 ? fresh(h) : term * down(h + 1);
        total += term;
        if (term <= 1e-22L * total) break;
    }
    return total;
}

}  // namespace bandcore::detail

#endif
