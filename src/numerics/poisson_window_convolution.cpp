#include "numerics/poisson_window_convolution.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include <fftw3.h>

#include "numerics/aligned_array.hpp"
#include "numerics/poisson_saddle_point.hpp"

namespace bandcore::detail {
namespace {
// Below this many terms (outputs times kernel width) the direct sum is the cheaper.
constexpr double direct_sum_terms = 1e6;
// An output counts as resolved in a tilt where it is at least this share of the tilt's peak:
// the FFT's error, a few ulps of the peak, is then below 1e-14 of it.
constexpr double resolved_share = 1e-3;
// Beyond the window the outputs are followed until they fall below this share of the output
// at the window's end.
constexpr double beyond_window_share = 1e-20;
// Tilts tried on each side before the rest is summed directly.
constexpr int most_tilts_per_side = 40;
// Consecutive tilt factors are products of e^theta, one taken afresh this often (an error of
// at most that many roundings of a long double, 1e-17).
constexpr int factor_refresh = 64;

long double pmf_at(long m, long double lambda) {
    if (m < 0) return 0;
    if (lambda >= 1) return poisson_saddle_point::pmf<long double>(static_cast<int>(m), lambda);
    int sign = 0;
    return expl(static_cast<long double>(m) * logl(lambda) - lambda -
                lgammal_r(static_cast<long double>(m) + 1, &sign));
}

// The kernel's terms on its range, from the mode outwards by the ratios of neighbours, one
// taken afresh every 32 terms.
std::vector<long double> kernel_terms(long double lambda, PoissonRange range) {
    std::vector<long double> p(static_cast<std::size_t>(range.count));
    const long last = range.first + range.count - 1;
    const long mode = std::clamp(static_cast<long>(floorl(lambda)), range.first, last);
    long double value = pmf_at(mode, lambda);
    p[static_cast<std::size_t>(mode - range.first)] = value;
    for (long m = mode + 1, k = 1; m <= last; ++m, ++k) {
        value = k % 32 == 0 ? pmf_at(m, lambda) : value * lambda / static_cast<long double>(m);
        p[static_cast<std::size_t>(m - range.first)] = value;
    }
    value = p[static_cast<std::size_t>(mode - range.first)];
    for (long m = mode - 1, k = 1; m >= range.first; --m, ++k) {
        value = k % 32 == 0 ? pmf_at(m, lambda) : value * static_cast<long double>(m + 1) / lambda;
        p[static_cast<std::size_t>(m - range.first)] = value;
    }
    return p;
}

// FFTW plans of one length, made once under a lock (the planner is not thread-safe) and then
// executed on any thread with buffers of the same alignment (fftw_execute_dft_*: new-array
// execution is thread-safe).
struct PlanPair {
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;
};
// The plans of the process, destroyed at its exit.
class PlanCache {
public:
    PlanCache() = default;
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;
    ~PlanCache() {
        for (auto& entry : plans_) {
            fftw_destroy_plan(entry.second.forward);
            fftw_destroy_plan(entry.second.backward);
        }
    }

    PlanPair get(int length) {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto found = plans_.find(length);
        if (found != plans_.end()) return found->second;
        AlignedArray<double> real(static_cast<std::size_t>(length));
        AlignedArray<std::complex<double>> spectrum(static_cast<std::size_t>(length / 2 + 1));
        auto* complex_data = reinterpret_cast<fftw_complex*>(spectrum.get());
        PlanPair pair;
        pair.forward = fftw_plan_dft_r2c_1d(length, real.get(), complex_data, FFTW_ESTIMATE);
        pair.backward = fftw_plan_dft_c2r_1d(length, complex_data, real.get(), FFTW_ESTIMATE);
        if (pair.forward == nullptr || pair.backward == nullptr) {
            if (pair.forward != nullptr) fftw_destroy_plan(pair.forward);
            if (pair.backward != nullptr) fftw_destroy_plan(pair.backward);
            throw std::bad_alloc();
        }
        plans_.emplace(length, pair);
        return pair;
    }

private:
    std::mutex lock_;
    std::map<int, PlanPair> plans_;
};

PlanPair plans_for(int length) {
    static PlanCache cache;
    return cache.get(length);
}

// The smallest length of the form 2^k, 5 2^k, 3 2^k or 7 2^k (FFTW's fast sizes) >= size.
int fft_length(long size) {
    long best = 1;
    while (best < size) best *= 2;
    for (const long factor : {5L, 3L, 7L}) {
        long candidate = factor;
        while (candidate < size) candidate *= 2;
        best = std::min(best, candidate);
    }
    return static_cast<int>(best);
}

// The approximate natural log of a positive double, from its exponent alone (to choose a
// tilt's offset so that nothing overflows).
double rough_log(double v) { return v > 0 ? std::ilogb(v) * 0.6931471805599453 : -1e300; }

// e^(theta i + offset) for i = 0, 1, ..., as products with a fresh value every factor_refresh.
class TiltFactors {
public:
    TiltFactors(long double theta, long double offset) : theta_(theta), offset_(offset), step_(expl(theta)) {}
    long double next() {
        value_ = i_ % factor_refresh == 0 ? expl(theta_ * static_cast<long double>(i_) + offset_) : value_ * step_;
        ++i_;
        return value_;
    }

private:
    long double theta_, offset_, step_;
    long double value_ = 0;
    long i_ = 0;
};

// A tilted term far below the tilt's largest (near 1) is 0: it is below every resolved output's
// error, and subnormal numbers would slow every product they enter a hundredfold.
double flushed(double v) { return v < 1e-280 ? 0.0 : v; }

class TiltedConvolver {
public:
    TiltedConvolver(const std::vector<double>& x, const std::vector<long double>& kernel)
        : x_(x),
          kernel_(kernel),
          out_size_(static_cast<long>(x.size() + kernel.size()) - 1),
          length_(fft_length(out_size_)),
          plans_(plans_for(length_)),
          a_(static_cast<std::size_t>(length_)),
          b_(static_cast<std::size_t>(length_)),
          fa_(static_cast<std::size_t>(length_ / 2 + 1)),
          fb_(static_cast<std::size_t>(length_ / 2 + 1)),
          y_(static_cast<std::size_t>(out_size_), 0.0),
          share_(static_cast<std::size_t>(out_size_), 0.0),
          score_(static_cast<std::size_t>(out_size_), -std::numeric_limits<double>::infinity()),
          x_log_(x.size()),
          kernel_log_(kernel.size()) {
        // The rough logs of the terms, once: a tilt's offsets come from them.
        for (std::size_t i = 0; i < x.size(); ++i) x_log_[i] = rough_log(x[i]);
        for (std::size_t j = 0; j < kernel.size(); ++j) {
            kernel_log_[j] = kernel[j] > 0 ? std::ilogb(kernel[j]) * 0.6931471805599453 : -1e300;
        }
    }

    // One tilt: every output it resolves better than the tilts before takes its value.
    void tilt(long double theta) {
        ++tilts_;
        // The offsets put the largest tilted term near 1.
        double x_top = -1e300, k_top = -1e300;
        const auto t = static_cast<double>(theta);
        for (std::size_t i = 0; i < x_.size(); ++i) x_top = std::max(x_top, x_log_[i] + t * static_cast<double>(i));
        for (std::size_t j = 0; j < kernel_.size(); ++j) {
            k_top = std::max(k_top, kernel_log_[j] + t * static_cast<double>(j));
        }
        TiltFactors xf(theta, -x_top), kf(theta, -k_top);
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const long double f = xf.next();
            a_[i] = flushed(x_[i] > 0 ? static_cast<double>(x_[i] * f) : 0.0);
        }
        for (long i = static_cast<long>(x_.size()); i < length_; ++i) a_[static_cast<std::size_t>(i)] = 0;
        for (std::size_t j = 0; j < kernel_.size(); ++j) {
            const long double f = kf.next();
            b_[j] = flushed(kernel_[j] > 0 ? static_cast<double>(kernel_[j] * f) : 0.0);
        }
        for (long j = static_cast<long>(kernel_.size()); j < length_; ++j) b_[static_cast<std::size_t>(j)] = 0;
        auto* fa = reinterpret_cast<fftw_complex*>(fa_.get());
        auto* fb = reinterpret_cast<fftw_complex*>(fb_.get());
        fftw_execute_dft_r2c(plans_.forward, a_.get(), fa);
        fftw_execute_dft_r2c(plans_.forward, b_.get(), fb);
        // The transforms' factor L is divided out with the untilting, in long double: 1/L in
        // double is not exact for L = 3 2^k, 5 2^k or 7 2^k, a bias of up to 1e-16 a place.
        for (int k = 0; k < length_ / 2 + 1; ++k) fa_[k] = fa_[k] * fb_[k];
        fftw_execute_dft_c2r(plans_.backward, fa, a_.get());
        double peak = 0;
        for (long i = 0; i < out_size_; ++i) peak = std::max(peak, a_[static_cast<std::size_t>(i)]);
        if (!(peak > 0)) return;
        // Untilted: y = tilted e^(-theta i + x_top + k_top).
        TiltFactors back(-theta, static_cast<long double>(x_top) + static_cast<long double>(k_top) -
                                     logl(static_cast<long double>(length_)));
        const double per_peak = 1 / peak;
        // The tilt in which an output stands highest is chosen by its score, log of the share
        // up to the output's own log y, the same for every tilt: theta i - x_top - k_top -
        // log(peak). Choosing by the computed values themselves would favour the estimates
        // whose rounding went up (the larger of two noisy values), a bias of 1e-17 a place
        // that a thousand places add up.
        const double offset = -x_top - k_top - std::log(peak);
        for (long i = 0; i < out_size_; ++i) {
            const long double factor = back.next();
            const double score = t * static_cast<double>(i) + offset;
            if (score > score_[static_cast<std::size_t>(i)]) {
                const double v = a_[static_cast<std::size_t>(i)];
                const long double value = v * factor;
                if (!std::isfinite(value)) continue;
                score_[static_cast<std::size_t>(i)] = score;
                share_[static_cast<std::size_t>(i)] = v * per_peak;
                y_[static_cast<std::size_t>(i)] = static_cast<double>(value);
            }
        }
    }

    bool resolved(long i) const { return share_[static_cast<std::size_t>(i)] >= resolved_share; }
    double y(long i) const { return y_[static_cast<std::size_t>(i)]; }
    long size() const { return out_size_; }
    int tilts() const { return tilts_; }

    // The direct sum of one output, for what no tilt resolved.
    void sum_directly(long i) {
        long double total = 0;
        const long lo = std::max(0L, i - static_cast<long>(kernel_.size()) + 1);
        const long hi = std::min(static_cast<long>(x_.size()) - 1, i);
        for (long c = lo; c <= hi; ++c)
            total += x_[static_cast<std::size_t>(c)] * kernel_[static_cast<std::size_t>(i - c)];
        y_[static_cast<std::size_t>(i)] = static_cast<double>(total);
        share_[static_cast<std::size_t>(i)] = 1;
        score_[static_cast<std::size_t>(i)] = std::numeric_limits<double>::infinity();
    }

    std::vector<double> take() { return std::move(y_); }

    // Outputs no tilt resolved, beyond the resolved run: not needed (the caller's rules).
    // Locked at 0: no later tilt takes it.
    void clear(long i) {
        y_[static_cast<std::size_t>(i)] = 0;
        share_[static_cast<std::size_t>(i)] = std::numeric_limits<double>::infinity();
        score_[static_cast<std::size_t>(i)] = std::numeric_limits<double>::infinity();
    }

private:
    const std::vector<double>& x_;
    const std::vector<long double>& kernel_;
    long out_size_;
    int length_;
    PlanPair plans_;
    AlignedArray<double> a_, b_;
    AlignedArray<std::complex<double>> fa_, fb_;
    std::vector<double> y_;
    std::vector<double> share_;
    std::vector<double> score_;
    std::vector<double> x_log_, kernel_log_;
    int tilts_ = 0;
};

// The log-slope and curvature of y at the end of a resolved run (direction +1: its upper end
// r, from r - 2h, r - h, r; -1: its lower end), h a quarter of the run (at least 1).
struct LocalShape {
    double slope;      // d log y / di at the end
    double curvature;  // d^2 log y / di^2 (<= 0 for a log-concave y)
};
LocalShape local_shape(const TiltedConvolver& conv, long end, long run, int direction) {
    const long h = std::max(1L, run / 4);
    const auto ly = [&](long i) { return std::log(std::max(conv.y(i), 1e-300)); };
    const double s1 = (ly(end) - ly(end - direction * h)) / static_cast<double>(h);
    const double s0 = (ly(end - direction * h) - ly(end - 2L * direction * h)) / static_cast<double>(h);
    // s1 is the slope at end - h/2, s0 at end - 3h/2 (in the direction of travel).
    const double curvature = std::min((s1 - s0) / static_cast<double>(h), 0.0);
    return {direction * (s1 + curvature * 0.5 * static_cast<double>(h)), curvature};
}
// The FFTs' rounding, though each output's share of it is tiny, moves a little mass into the
// window on average (3e-17 to 7e-17 of it per convolution, measured against direct sums), which
// a thousand places add up to 1e-13. The masses of the three parts of the output (below the
// window, the window, above it) are known exactly from the kernel's partial sums, in long
// double: each part is scaled to its mass, which takes that drift out.
void keep_exact_masses(const std::vector<double>& x, const std::vector<long double>& kernel, std::vector<double>& y,
                       long keep_first, long keep_last) {
    const long K = static_cast<long>(kernel.size());
    std::vector<long double> prefix(static_cast<std::size_t>(K + 1), 0.0L),
        suffix(static_cast<std::size_t>(K + 1), 0.0L);
    for (long j = 0; j < K; ++j)
        prefix[static_cast<std::size_t>(j + 1)] =
            prefix[static_cast<std::size_t>(j)] + kernel[static_cast<std::size_t>(j)];
    for (long j = K - 1; j >= 0; --j)
        suffix[static_cast<std::size_t>(j)] =
            suffix[static_cast<std::size_t>(j + 1)] + kernel[static_cast<std::size_t>(j)];
    // Kernel mass on the indices first .. last (clamped to 0 .. K-1), from the nearer tail.
    const auto mass = [&](long first, long last) -> long double {
        first = std::max(first, 0L);
        last = std::min(last, K - 1);
        if (first > last) return 0;
        const long double from_left =
            prefix[static_cast<std::size_t>(last + 1)] - prefix[static_cast<std::size_t>(first)];
        const long double from_right =
            suffix[static_cast<std::size_t>(first)] - suffix[static_cast<std::size_t>(last + 1)];
        // The difference of the two smaller partial sums cancels least.
        return prefix[static_cast<std::size_t>(last + 1)] < suffix[static_cast<std::size_t>(first)] ? from_left
                                                                                                    : from_right;
    };
    const long size = static_cast<long>(y.size());
    const long parts[3][2] = {{0, keep_first - 1}, {keep_first, keep_last}, {keep_last + 1, size - 1}};
    for (const auto& part : parts) {
        const long a = std::max(part[0], 0L), b = std::min(part[1], size - 1);
        if (a > b) continue;
        long double exact = 0, computed = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] > 0) exact += x[i] * mass(a - static_cast<long>(i), b - static_cast<long>(i));
        }
        for (long i = a; i <= b; ++i) computed += y[static_cast<std::size_t>(i)];
        if (!(computed > 0) || !(exact > 0)) continue;
        const long double factor = exact / computed;
        // Only a correction of rounding: anything larger would be a fault of the tilts.
        if (fabsl(factor - 1) > 1e-12L) continue;
        for (long i = a; i <= b; ++i)
            y[static_cast<std::size_t>(i)] = static_cast<double>(y[static_cast<std::size_t>(i)] * factor);
    }
}
}  // namespace

long double poisson_pmf_extended(long m, long double lambda) { return pmf_at(m, lambda); }

long double binomial_pmf_extended(long k, long t, long double p) {
    if (k < 0 || k > t) return 0;
    if (p <= 0) return k == 0 ? 1 : 0;
    if (p >= 1) return k == t ? 1 : 0;
    const long double q = 1 - p;
    if (k == 0) return expl(static_cast<long double>(t) * log1pl(-p));
    if (k == t) return expl(static_cast<long double>(t) * logl(p));
    // Loader (2000): exp(stirlerr(t) - stirlerr(k) - stirlerr(t - k) - bd0(k, t p) - bd0(t - k, t q))
    // sqrt(t / (2 pi k (t - k))), every part without cancellation.
    namespace sp = poisson_saddle_point;
    const auto T = static_cast<long double>(t), K = static_cast<long double>(k);
    const long double exponent =
        sp::stirling_error<long double>(static_cast<int>(t)) - sp::stirling_error<long double>(static_cast<int>(k)) -
        sp::stirling_error<long double>(static_cast<int>(t - k)) - sp::deviance_term<long double>(K, T * p) -
        sp::deviance_term<long double>(T - K, T * q);
    const long double two_pi = 6.283185307179586476925286766559005768L;
    return expl(exponent) * sqrtl(T / (two_pi * K * (T - K)));
}

std::vector<long double> binomial_terms(long t, long double p, long double cut, long& first) {
    const long mode = std::clamp(static_cast<long>(floorl((static_cast<long double>(t) + 1) * p)), 0L, t);
    const long double top = logl(binomial_pmf_extended(mode, t, p));
    const auto keeps = [&](long k) { return logl(binomial_pmf_extended(k, t, p)) >= top - cut; };
    // Each side by bisection between the mode and the end (the log pmf is concave).
    long last = t;
    if (!keeps(t)) {
        long in = mode, out = t;
        while (out - in > 1) {
            const long mid = in + (out - in) / 2;
            (keeps(mid) ? in : out) = mid;
        }
        last = in;
    }
    first = 0;
    if (!keeps(0)) {
        long in = mode, out = 0;
        while (in - out > 1) {
            const long mid = out + (in - out) / 2;
            (keeps(mid) ? in : out) = mid;
        }
        first = in;
    }
    // From the mode outwards by the ratios of neighbours, one taken afresh every 32 terms.
    std::vector<long double> terms(static_cast<std::size_t>(last - first + 1));
    const long double odds = p / (1 - p);
    long double value = binomial_pmf_extended(mode, t, p);
    terms[static_cast<std::size_t>(mode - first)] = value;
    for (long k = mode + 1, j = 1; k <= last; ++k, ++j) {
        value = j % 32 == 0 ? binomial_pmf_extended(k, t, p)
                            : value * static_cast<long double>(t - k + 1) / static_cast<long double>(k) * odds;
        terms[static_cast<std::size_t>(k - first)] = value;
    }
    value = terms[static_cast<std::size_t>(mode - first)];
    for (long k = mode - 1, j = 1; k >= first; --k, ++j) {
        value = j % 32 == 0 ? binomial_pmf_extended(k, t, p)
                            : value * static_cast<long double>(k + 1) / (static_cast<long double>(t - k) * odds);
        terms[static_cast<std::size_t>(k - first)] = value;
    }
    return terms;
}

PoissonRange poisson_range(long double lambda, long double cut) {
    if (!(lambda > 0)) return {0, 1};
    const long mode = static_cast<long>(floorl(lambda));
    const long double top = logl(pmf_at(mode, lambda));
    const auto keeps = [&](long m) { return logl(pmf_at(m, lambda)) >= top - cut; };
    // Upwards: double the distance until a term is below the cut, then bisect.
    long step = 1 + static_cast<long>(sqrtl(lambda));
    long inside = mode, outside = mode + step;
    while (keeps(outside)) {
        inside = outside;
        step *= 2;
        outside = mode + step;
    }
    while (outside - inside > 1) {
        const long mid = inside + (outside - inside) / 2;
        (keeps(mid) ? inside : outside) = mid;
    }
    const long last = inside;
    long first = mode;
    if (mode > 0 && keeps(0)) {
        first = 0;
    } else if (mode > 0) {
        long in = mode, out = 0;
        while (in - out > 1) {
            const long mid = out + (in - out) / 2;
            (keeps(mid) ? in : out) = mid;
        }
        first = in;
    }
    return {first, last - first + 1};
}

std::vector<double> poisson_window_convolution_direct(const std::vector<double>& x, long double lambda,
                                                      PoissonRange range) {
    return window_convolution_direct(x, kernel_terms(lambda, range));
}

std::vector<double> window_convolution_direct(const std::vector<double>& x, const std::vector<long double>& k) {
    // In long double throughout: the kernel's terms keep their digits down to 1e-4900, and a
    // sum of many positive terms its last bits.
    const long size = static_cast<long>(x.size()), count = static_cast<long>(k.size());
    std::vector<double> y(static_cast<std::size_t>(size + count - 1));
    for (long i = 0; i < size + count - 1; ++i) {
        const long lo = std::max(0L, i - count + 1), hi = std::min(size - 1, i);
        long double total = 0;
        for (long c = lo; c <= hi; ++c) total += x[static_cast<std::size_t>(c)] * k[static_cast<std::size_t>(i - c)];
        y[static_cast<std::size_t>(i)] = static_cast<double>(total);
    }
    return y;
}

std::vector<double> poisson_window_convolution(const std::vector<double>& x, long double lambda, PoissonRange range,
                                               double relevance_log, long keep_first, long keep_last) {
    return window_convolution(x, kernel_terms(lambda, range), relevance_log, keep_first, keep_last);
}

std::vector<double> window_convolution(const std::vector<double>& x, const std::vector<long double>& kernel,
                                       double relevance_log, long keep_first, long keep_last) {
    const double terms = static_cast<double>(x.size()) * static_cast<double>(kernel.size());
    if (terms <= direct_sum_terms || x.size() < 64 || kernel.size() < 64) return window_convolution_direct(x, kernel);
    TiltedConvolver conv(x, kernel);
    conv.tilt(0);
    const long size = conv.size();
    long peak = 0;
    for (long i = 0; i < size; ++i) {
        if (conv.resolved(i) && conv.y(i) > conv.y(peak)) peak = i;
    }
    assert(conv.resolved(peak));
    const double floor = conv.y(peak) * std::exp(relevance_log / 2) * std::exp(relevance_log / 2);
    keep_first = std::clamp(keep_first, 0L, size - 1);
    keep_last = std::clamp(keep_last, 0L, size - 1);
    // Whether the resolved run must go on past i (direction +1 upwards, -1 downwards): inside the
    // window down to the floor, beyond it down to a share of the window's end.
    const auto needed = [&](long i, int direction) {
        const long next = i + direction;
        if (next < 0 || next >= size) return false;
        if (conv.y(i) < floor) return false;
        const bool beyond = direction > 0 ? i >= keep_last : i <= keep_first;
        if (!beyond) return true;
        const long edge = direction > 0 ? keep_last : keep_first;
        return conv.y(i) >= beyond_window_share * conv.y(edge);
    };
    for (const int direction : {1, -1}) {
        const auto run_end = [&] {
            long i = peak;
            while (i + direction >= 0 && i + direction < size && conv.resolved(i + direction)) i += direction;
            return i;
        };
        long end = run_end();
        int tries = 0;
        double reach = 0;
        while (needed(end, direction) && tries < most_tilts_per_side) {
            ++tries;
            const long run = std::abs(end - peak);
            if (run < 8) break;
            const LocalShape shape = local_shape(conv, end, run, direction);
            // Where the tilt can resolve, from its peak: y falls by resolved_share within
            // sqrt(2 ln(1/share) / |curvature|) of it.
            const double width =
                shape.curvature < 0 ? std::sqrt(2 * std::log(1 / resolved_share) / -shape.curvature) : 1e9;
            if (reach == 0) reach = std::max(1.0, 0.7 * width);
            const double target = static_cast<double>(end) + direction * reach;
            // The tilt whose peak lies at target: minus the log-slope there.
            const double slope_there = shape.slope + shape.curvature * (target - static_cast<double>(end));
            conv.tilt(-static_cast<long double>(slope_there));
            const long next_end = run_end();
            if (next_end == end) {
                reach /= 2;  // too far: the run did not grow
                if (reach < 1) break;
            } else {
                reach = 0;
                end = next_end;
            }
        }
        // What the tilts left, while it is needed, by the direct sum.
        while (needed(end, direction)) {
            end += direction;
            if (!conv.resolved(end)) conv.sum_directly(end);
        }
        // Past the run nothing is needed: log-concave, y only falls from there.
        for (long i = end + direction; i >= 0 && i < size; i += direction) conv.clear(i);
    }
    std::vector<double> y = conv.take();
    keep_exact_masses(x, kernel, y, keep_first, keep_last);
    return y;
}

}  // namespace bandcore::detail
