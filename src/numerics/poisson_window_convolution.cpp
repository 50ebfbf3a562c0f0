#include "numerics/poisson_window_convolution.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include <fftw3.h>

#include "numerics/aligned_array.hpp"
#include "numerics/fftw_wrappers.hpp"
#include "numerics/poisson_saddle_point.hpp"

namespace bandcore::detail {
namespace {
// Below this many terms (outputs times the kernel's reach) the direct sum is the cheaper.
constexpr double direct_sum_terms = 2e5;
// An output counts as resolved in a tilt where it is at least this share of the tilt's peak:
// the FFT's error, a few ulps of the peak, is then below 1e-14 of it.
constexpr double resolved_share = 1e-3;
// Tilts tried on each side before the rest is summed directly.
constexpr int most_tilts_per_side = 40;
// A tilted term below this is 0: it is below every resolved output's error, and subnormal
// numbers would slow every product they enter a hundredfold.
constexpr double flush_below = 1e-280;
// The tilt factors e^(theta i) come in blocks of this many, each block's factor in long double
// times the powers within a block in double (about two roundings of a double in all); the
// blocks' factors are products of e^(theta block), one taken afresh every refresh_blocks.
constexpr int ramp_block = 16;
constexpr int half_ramp_block = ramp_block / 2;
constexpr int refresh_blocks = 64;
// Up to this |theta| the powers within a block stay far inside the doubles' range.
constexpr double ramp_theta_limit = 20;
const double ln2 = 0.6931471805599453;

long double pmf_at(long m, long double lambda) {
    if (m < 0) return 0;
    if (lambda >= 1) return poisson_saddle_point::pmf<long double>(static_cast<int>(m), lambda);
    int sign = 0;
    return expl(static_cast<long double>(m) * logl(lambda) - lambda -
                lgammal_r(static_cast<long double>(m) + 1, &sign));
}

// FFTW plans of one length, made once under the library's planner lock and then executed on
// any thread with buffers of the same alignment (fftw_execute_dft_*: new-array execution is
// thread-safe).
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
        const std::lock_guard<std::mutex> guard(fftw_planner_lock());
        for (auto& entry : plans_) {
            fftw_destroy_plan(entry.second.forward);
            fftw_destroy_plan(entry.second.backward);
        }
    }

    PlanPair get(int length) {
        const std::lock_guard<std::mutex> guard(fftw_planner_lock());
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
    std::map<int, PlanPair> plans_;
};

PlanPair plans_for(int length) {
    static PlanCache cache;
    return cache.get(length);
}

// The smallest length m 2^k >= size with m one of 32, 36, 40, 45, 48, 56, 60 (FFTW's fast
// sizes, at most 1/6 above the size, and few distinct ones: each costs a plan).
int fft_length(long size) {
    long best = std::numeric_limits<long>::max();
    for (const long m : {32L, 36L, 40L, 45L, 48L, 56L, 60L}) {
        long candidate = m;
        while (candidate < size) candidate *= 2;
        best = std::min(best, candidate);
    }
    return static_cast<int>(best);
}

// The approximate natural log of a positive double from its exponent bits (to choose a tilt's
// offsets so that nothing overflows).
double rough_log(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const double log = static_cast<double>(static_cast<int>((bits >> 52) & 0x7ff) - 1023) * ln2;
    return v > 0 ? log : -1e300;
}

// rough_log of every v >= 0 (0 as the smallest exponent, as low as a term can matter).
void rough_logs(const std::vector<double>& v, std::vector<double>& logs) {
    logs.resize(v.size());
    const double* __restrict from = v.data();
    double* __restrict to = logs.data();
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, from + i, sizeof bits);
        to[i] = static_cast<double>(static_cast<int>(bits >> 52) - 1023) * ln2;
    }
}

// max_i (logs[i] + t i), with four running maxima (no chain of dependent comparisons).
double ramp_max(const std::vector<double>& logs, double t) {
    double m[4] = {-1e300, -1e300, -1e300, -1e300};
    const std::size_t count = logs.size();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (std::size_t r = 0; r < 4; ++r) {
            const double v = logs[i + r] + t * static_cast<double>(i + r);
            m[r] = v > m[r] ? v : m[r];
        }
    }
    for (; i < count; ++i) m[0] = std::max(m[0], logs[i] + t * static_cast<double>(i));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// max(0, v[0], ..., v[count - 1]), with four running maxima.
double largest(const double* v, long count) {
    double m[4] = {0, 0, 0, 0};
    long i = 0;
    for (; i + 4 <= count; i += 4) {
        for (long r = 0; r < 4; ++r) m[r] = v[i + r] > m[r] ? v[i + r] : m[r];
    }
    for (; i < count; ++i) m[0] = v[i] > m[0] ? v[i] : m[0];
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// sum v for v >= 0, to about 1e-30 of it: compensated sums (Kahan's) in eight lanes of
// doubles, added in long double.
long double long_sum(const double* v, long count) {
    constexpr int lanes = 8;
    double sum[lanes] = {}, carry[lanes] = {};
    long i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int r = 0; r < lanes; ++r) {
            const double term = v[i + r] - carry[r];
            const double next = sum[r] + term;
            carry[r] = (next - sum[r]) - term;
            sum[r] = next;
        }
    }
    long double total = 0;
    for (; i < count; ++i) total += v[i];
    for (int r = 0; r < lanes; ++r) total += static_cast<long double>(sum[r]) - carry[r];
    return total;
}

// sum k in long double, in four lanes.
long double long_sum(const long double* k, long count) {
    long double t[4] = {0, 0, 0, 0};
    long i = 0;
    for (; i + 4 <= count; i += 4) {
        for (long r = 0; r < 4; ++r) t[r] += k[i + r];
    }
    for (; i < count; ++i) t[0] += k[i];
    return (t[0] + t[1]) + (t[2] + t[3]);
}

// ramp_max for the rough logs of a log-concave sequence: every 64th term, then all terms
// within 128 of the best of those (a concave sequence has its largest there; the rough logs'
// steps of ln 2 can hide a larger term elsewhere by no more than that, which only scales the
// tilted terms by at most 2).
double concave_ramp_max(const std::vector<double>& logs, double t) {
    const long count = static_cast<long>(logs.size());
    if (count <= 512) return ramp_max(logs, t);
    long best = 0;
    double top = -1e300;
    for (long i = 0; i < count; i += 64) {
        const double v = logs[static_cast<std::size_t>(i)] + t * static_cast<double>(i);
        if (v > top) {
            top = v;
            best = i;
        }
    }
    for (long i = std::max(0L, best - 128); i <= std::min(count - 1, best + 128); ++i) {
        top = std::max(top, logs[static_cast<std::size_t>(i)] + t * static_cast<double>(i));
    }
    return std::max(top, logs[static_cast<std::size_t>(count - 1)] + t * static_cast<double>(count - 1));
}

// out[i] = e^(theta i + offset) for i = 0 .. count - 1.
void exp_ramp(long double theta, long double offset, long count, double* out) {
    if (std::fabs(static_cast<double>(theta)) > ramp_theta_limit) {
        long double value = 0;
        const long double step = expl(theta);
        for (long i = 0; i < count; ++i) {
            value = i % 64 == 0 ? expl(theta * static_cast<long double>(i) + offset) : value * step;
            out[i] = static_cast<double>(value);
        }
        return;
    }
    double within[ramp_block];
    for (int r = 0; r < ramp_block; ++r) within[r] = static_cast<double>(expl(theta * (r - half_ramp_block)));
    const long double block_step = expl(theta * ramp_block);
    long double block = 0;
    for (long j = 0, first = 0; first < count; ++j, first += ramp_block) {
        block = j % refresh_blocks == 0 ? expl(theta * static_cast<long double>(first + half_ramp_block) + offset)
                                        : block * block_step;
        const auto factor = static_cast<double>(block);
        const long n = std::min<long>(ramp_block, count - first);
        double* to = out + first;
        for (long r = 0; r < n; ++r) to[r] = factor * within[r];
    }
}
}  // namespace

struct ConvolutionWorkspace::Buffers {
    std::unique_ptr<AlignedArray<double>> a, b;
    std::unique_ptr<AlignedArray<std::complex<double>>> fa, fb;
    std::size_t length = 0;
    std::vector<double> factors, share, score, x_log, k_log, k_scaled;
    std::vector<long double> prefix, suffix;

    void reserve(std::size_t L) {
        if (L <= length) return;
        a = std::make_unique<AlignedArray<double>>(L);
        b = std::make_unique<AlignedArray<double>>(L);
        fa = std::make_unique<AlignedArray<std::complex<double>>>(L / 2 + 1);
        fb = std::make_unique<AlignedArray<std::complex<double>>>(L / 2 + 1);
        length = L;
    }
};

ConvolutionWorkspace::ConvolutionWorkspace() : buffers_(std::make_unique<Buffers>()) {}
ConvolutionWorkspace::~ConvolutionWorkspace() = default;

namespace {
const long double ln2_extended = 0.693147180559945309417232121458176568L;
const long double two_pi_extended = 6.283185307179586476925286766559005768L;

// The part of a kernel in a convolution: count terms k[j] at the steps step + j, and the rate
// of a Poisson kernel (0 for any other).
struct TiltedKernel {
    const long double* k;
    long count;
    long step;
    long double rate;
    long reach;  // of a Poisson kernel: its terms beyond rate +- reach are negligible
};

// The cyclic length for the outputs s .. s + out_count - 1 of x * kernel: by the kernel's part
// (its spectrum from its terms), the wrapped-around outputs outside the window; by a Poisson
// kernel's closed form (all its terms), also its terms within the reach wrapped around past
// the window. The closed form is taken where its two FFTs a tilt cost less than the three of
// the terms' spectrum.
int cyclic_length(long wx, const TiltedKernel& kernel, long s, long out_count, bool& closed_form) {
    const int by_part = fft_length(std::max({wx + kernel.count - 1 - s, s + out_count, wx, kernel.count}));
    closed_form = false;
    if (!(kernel.rate > 0)) return by_part;
    // The steps that reach the outputs, (step + s - wx + 1) .. (step + s + out_count - 1), moved
    // by the length, must lie beyond rate +- reach.
    const auto rate = static_cast<long>(ceill(kernel.rate));
    const long below = kernel.step + s - wx + 1, above = kernel.step + s + out_count - 1;
    const int whole =
        fft_length(std::max({rate + kernel.reach - below + 1, above - rate + kernel.reach + 2, wx, s + out_count}));
    // Its terms past exp(-700) are 0, from k = L sqrt(1400 / rate) / (2 pi) on: below rate = 2 10^4
    // it has too many to be cheaper than an FFT.
    closed_form = kernel.rate >= 2e4L && 2.0 * whole <= 3.0 * by_part;
    return closed_form ? whole : by_part;
}

// e^theta - 1 - theta without cancellation.
long double expm1_less_linear(long double theta) {
    if (fabsl(theta) > 0.1L) return expm1l(theta) - theta;
    long double term = theta * theta / 2, total = 0;
    for (int j = 3; term != 0 && j < 40; ++j) {
        total += term;
        term *= theta / j;
    }
    return total;
}

// The DFT over a cyclic length L of b_j = P(Poisson(lambda') = step + j), lambda' = rate e^theta,
// its terms wrapped around: B_k = exp(-lambda' (1 - cos w)) e^(i (w step - lambda' sin w)) at
// w = 2 pi k / L, for k = 0 .. L/2, with the phase w (step - lambda') + lambda' (w - sin w) in
// long double (lambda' - rate as rate (e^theta - 1), apart from rate). The terms fall fast from
// k = 0: past exp(-64) the rest are 0, which moves no output by more than 1e-28 times the sum
// of the other factor, far below the FFT's own rounding. Returns the number of terms before
// them.
int poisson_spectrum(long double rate, long double theta, long step, int L, std::complex<double>* out) {
    const long double shift = rate * theta + rate * expm1_less_linear(theta);  // lambda' - rate
    const long double lambda = rate + shift;
    const long double offset = (static_cast<long double>(step) - rate) - shift;  // step - lambda'
    const int half = L / 2 + 1;
    int k = 0;
    for (; k < half; ++k) {
        const long double w = two_pi_extended * static_cast<long double>(k) / static_cast<long double>(L);
        const double half_sine = std::sin(static_cast<double>(w) / 2);
        const double log_magnitude = -2 * static_cast<double>(lambda) * half_sine * half_sine;
        if (log_magnitude < -64) break;
        // w - sin w: its series below 0.5.
        long double w_less_sine = 0;
        if (w < 0.5L) {
            long double term = w * w * w / 6;
            for (int j = 4; term != 0 && j < 40; j += 2) {
                w_less_sine += term;
                term *= -w * w / (static_cast<long double>(j) * (j + 1));
            }
        } else {
            w_less_sine = w - sinl(w);
        }
        long double phase = w * offset + lambda * w_less_sine;
        phase -= two_pi_extended * static_cast<long double>(static_cast<long long>(phase / two_pi_extended));
        const double magnitude = std::exp(log_magnitude);
        out[k] = {magnitude * std::cos(static_cast<double>(phase)), magnitude * std::sin(static_cast<double>(phase))};
    }
    std::fill(out + k, out + half, std::complex<double>(0, 0));
    return k;
}

// The convolution z[u] = sum_c x[c] k[u - c] on the outputs u = s .. s + out_count - 1, all
// inside 0 .. x.size() + count - 2. Its cyclic length leaves the wrapped-around outputs outside
// the window.
class TiltedConvolver {
public:
    TiltedConvolver(const std::vector<double>& x, const TiltedKernel& kernel, long s, long out_count,
                    ConvolutionWorkspace::Buffers& buffers, double* y)
        : x_(x),
          kernel_(kernel),
          s_(s),
          out_count_(out_count),
          length_(cyclic_length(static_cast<long>(x.size()), kernel, s, out_count, closed_form_)),
          plans_(plans_for(length_)),
          buf_(buffers),
          y_(y) {
        buf_.reserve(static_cast<std::size_t>(length_));
        buf_.factors.resize(static_cast<std::size_t>(length_));
        // Set by the first tilt (take_resolved).
        buf_.share.resize(static_cast<std::size_t>(out_count));
        buf_.score.resize(static_cast<std::size_t>(out_count));
        // The rough logs of the terms, once: a tilt's offsets come from them.
        rough_logs(x, buf_.x_log);
        if (closed_form_) {
            kernel_peak_ = std::clamp(static_cast<long>(floorl(kernel.rate)) - kernel.step, 0L, kernel.count - 1);
            return;
        }
        // The kernel in doubles, scaled by a power of two near its largest term, where its
        // smallest terms and their tilt factors still fit (they do unless its terms span more
        // than 460 nats).
        const long double* k = kernel.k;
        long double top = 0, bottom = std::numeric_limits<long double>::infinity();
        for (long j = 0; j < kernel.count; ++j) {
            if (k[j] > top) {
                top = k[j];
                kernel_peak_ = j;
            }
            if (k[j] > 0) bottom = std::min(bottom, k[j]);
        }
        kernel_exponent_ = top > 0 ? ilogbl(top) : 0;
        in_doubles_ = top > 0 && bottom / top > 1e-200L;
        buf_.k_log.resize(static_cast<std::size_t>(kernel.count));
        if (in_doubles_) {
            buf_.k_scaled.resize(static_cast<std::size_t>(kernel.count));
            const long double scale = ldexpl(1.0L, -kernel_exponent_);  // exact
            for (long j = 0; j < kernel.count; ++j) {
                const auto v = static_cast<double>(k[j] * scale);
                buf_.k_scaled[static_cast<std::size_t>(j)] = v;
                buf_.k_log[static_cast<std::size_t>(j)] = rough_log(v);
            }
        } else {
            for (long j = 0; j < kernel.count; ++j) {
                buf_.k_log[static_cast<std::size_t>(j)] =
                    k[j] > 0 ? static_cast<double>(ilogbl(k[j]) - kernel_exponent_) * ln2 : -1e300;
            }
        }
    }

    // One tilt: every output it resolves better than the tilts before takes its value.
    void tilt(long double theta) {
        const auto t = static_cast<double>(theta);
        // The offsets put the largest tilted term of x near 1; the kernel's tilted terms are
        // k[j] e^(theta j + kernel_offset).
        const double x_top = concave_ramp_max(buf_.x_log, t);
        double* a = buf_.a->get();
        double* f = buf_.factors.data();
        const long wx = static_cast<long>(x_.size());
        exp_ramp(theta, -x_top, wx, f);
        for (long i = 0; i < wx; ++i) {
            // An overflowed factor belongs to a term far below the relevance: 0 like the tiny.
            const double v = x_[static_cast<std::size_t>(i)] * f[i];
            a[i] = v >= flush_below && v <= 1e300 ? v : 0.0;
        }
        std::fill(a + wx, a + length_, 0.0);
        auto* fa = reinterpret_cast<fftw_complex*>(buf_.fa->get());
        fftw_execute_dft_r2c(plans_.forward, a, fa);
        std::complex<double>* ca = buf_.fa->get();
        const std::complex<double>* cb = buf_.fb->get();
        const int half = length_ / 2 + 1;
        long double kernel_offset = 0;
        if (closed_form_) {
            // e^(theta m) P_rate(m) = e^(rate (e^theta - 1)) P_rate'(m): the tilted kernel is
            // Poisson(rate e^theta) times e^(theta step - rate (e^theta - 1)) from index 0 on.
            const int nonzero = poisson_spectrum(kernel_.rate, theta, kernel_.step, length_, buf_.fb->get());
            kernel_offset = theta * (static_cast<long double>(kernel_.step) - kernel_.rate) -
                            kernel_.rate * expm1_less_linear(theta);
            for (int i = 0; i < nonzero; ++i) ca[i] *= cb[i];
            std::fill(ca + nonzero, ca + half, std::complex<double>(0, 0));
        } else {
            tilted_kernel(theta, kernel_offset);
            auto* fb = reinterpret_cast<fftw_complex*>(buf_.fb->get());
            fftw_execute_dft_r2c(plans_.forward, buf_.b->get(), fb);
            for (int i = 0; i < half; ++i) ca[i] *= cb[i];
        }
        fftw_execute_dft_c2r(plans_.backward, fa, a);
        const double peak = largest(a, length_);
        if (!(peak > 0)) {
            if (first_) take_resolved(a + s_, f, 0, 0, std::numeric_limits<double>::infinity(), 0);
            return;
        }
        // Untilted: y = tilted e^(-theta u + x_top - kernel_offset - ln L) (the transforms'
        // factor L divided out here, in long double: 1/L is not exact in double for lengths
        // other than powers of two).
        const long double back_offset = static_cast<long double>(x_top) - kernel_offset -
                                        logl(static_cast<long double>(length_)) - theta * static_cast<long double>(s_);
        exp_ramp(-theta, back_offset, out_count_, f);
        const double per_peak = 1 / peak;
        // The tilt in which an output stands highest is chosen by its score, log of the share
        // up to the output's own log y, the same for every tilt: theta u - x_top +
        // kernel_offset - log(peak). Choosing by the computed values themselves would favour
        // the estimates whose rounding went up (the larger of two noisy values), a bias of
        // 1e-17 a place that a thousand places add up.
        const double offset = -x_top + static_cast<double>(kernel_offset) - std::log(peak);
        // Only the outputs the tilt resolves are taken (the others are never read: what no
        // tilt resolves is summed directly or below the relevance).
        const double resolved_value = resolved_share * peak;
        take_resolved(a + s_, f, t, t * static_cast<double>(s_) + offset, resolved_value, per_peak);
    }

    bool resolved(long i) const { return buf_.share[static_cast<std::size_t>(i)] >= resolved_share; }
    double y(long i) const { return y_[i]; }
    long size() const { return out_count_; }

    // Where the untilted output stands highest, roughly: the peaks of x and of the kernel added.
    long rough_peak() const {
        const auto x_peak = std::max_element(buf_.x_log.begin(), buf_.x_log.end()) - buf_.x_log.begin();
        return static_cast<long>(x_peak) + kernel_peak_ - s_;
    }

    // The direct sum of one output, for what no tilt resolved.
    void sum_directly(long i) {
        const long u = s_ + i;
        long double total = 0;
        const long lo = std::max(0L, u - kernel_.count + 1), hi = std::min(static_cast<long>(x_.size()) - 1, u);
        for (long c = lo; c <= hi; ++c) total += x_[static_cast<std::size_t>(c)] * kernel_.k[u - c];
        y_[i] = static_cast<double>(total);
        buf_.share[static_cast<std::size_t>(i)] = 1;
        buf_.score[static_cast<std::size_t>(i)] = std::numeric_limits<double>::infinity();
    }

    // Outputs no tilt resolved, beyond the resolved run: not needed (below the relevance).
    void clear(long i) { y_[i] = 0; }

private:
    // Where the tilted outputs z resolve an output better than before (its score, slope i +
    // origin, above the best so far), z f is its value.
    void take_resolved(const double* __restrict z, const double* __restrict f, double slope, double origin,
                       double resolved_value, double per_peak) {
        double* __restrict share = buf_.share.data();
        double* __restrict score = buf_.score.data();
        double* __restrict y = y_;
        if (first_) {
            // Every output gets its first state here: what this tilt resolves, or nothing yet.
            first_ = false;
            const double none = -std::numeric_limits<double>::infinity();
            for (long i = 0; i < out_count_; ++i) {
                const double v = z[i];
                const double value = v * f[i];
                const bool take = static_cast<int>(v >= resolved_value) & static_cast<int>(value <= 1e308);
                score[i] = take ? slope * static_cast<double>(i) + origin : none;
                share[i] = take ? v * per_peak : 0.0;
                y[i] = take ? value : 0.0;
            }
            return;
        }
        for (long i = 0; i < out_count_; ++i) {
            const double v = z[i];
            const double sc = slope * static_cast<double>(i) + origin;
            const double value = v * f[i];
            const bool take = static_cast<int>(v >= resolved_value) & static_cast<int>(sc > score[i]) &
                              static_cast<int>(value <= 1e308);
            score[i] = take ? sc : score[i];
            share[i] = take ? v * per_peak : share[i];
            y[i] = take ? value : y[i];
        }
    }

    // The kernel's tilted terms k[j] e^(theta j + offset) into b, the offset putting the largest
    // near 1.
    void tilted_kernel(long double theta, long double& offset) {
        double* b = buf_.b->get();
        const double k_top = ramp_max(buf_.k_log, static_cast<double>(theta));
        offset = -static_cast<long double>(k_top) - kernel_exponent_ * ln2_extended;
        const long count = kernel_.count;
        if (in_doubles_) {
            double* f = buf_.factors.data();
            exp_ramp(theta, -k_top, count, f);
            const double* kd = buf_.k_scaled.data();
            for (long j = 0; j < count; ++j) {
                const double v = kd[j] * f[j];
                b[j] = v >= flush_below && v <= 1e300 ? v : 0.0;
            }
        } else {
            // In long double: the terms may lie below the doubles' range.
            const long double step = expl(theta);
            long double factor = 0;
            for (long j = 0; j < count; ++j) {
                factor = j % 64 == 0 ? expl(theta * static_cast<long double>(j) + offset) : factor * step;
                const auto v = static_cast<double>(kernel_.k[j] * factor);
                b[j] = v >= flush_below && v <= 1e300 ? v : 0.0;
            }
        }
        std::fill(b + count, b + length_, 0.0);
    }

    const std::vector<double>& x_;
    TiltedKernel kernel_;
    long s_, out_count_;
    bool closed_form_ = false;
    int length_;
    PlanPair plans_;
    ConvolutionWorkspace::Buffers& buf_;
    double* y_;
    long kernel_peak_ = 0;
    int kernel_exponent_ = 0;
    bool in_doubles_ = false;
    bool first_ = true;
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

// The mass that reaches the window: sum_c x[c] times the kernel's part on s - c .. s + size -
// 1 - c, by partial sums from the nearer tail (the difference of the two smaller ones cancels
// least), in long double.
long double window_mass(const std::vector<double>& x, const long double* k, long count, long s, long size,
                        ConvolutionWorkspace::Buffers& buffers) {
    std::vector<long double>& prefix = buffers.prefix;
    std::vector<long double>& suffix = buffers.suffix;
    prefix.resize(static_cast<std::size_t>(count + 1));
    suffix.resize(static_cast<std::size_t>(count + 1));
    prefix[0] = 0;
    suffix[static_cast<std::size_t>(count)] = 0;
    for (long j = 0; j < count; ++j)
        prefix[static_cast<std::size_t>(j + 1)] = prefix[static_cast<std::size_t>(j)] + k[j];
    for (long j = count - 1; j >= 0; --j)
        suffix[static_cast<std::size_t>(j)] = suffix[static_cast<std::size_t>(j + 1)] + k[j];
    long double exact = 0;
    for (long c = 0; c < static_cast<long>(x.size()); ++c) {
        const long first = std::max(s - c, 0L), last = std::min(s + size - 1 - c, count - 1);
        if (first > last) continue;
        const auto f = static_cast<std::size_t>(first), l = static_cast<std::size_t>(last + 1);
        exact +=
            x[static_cast<std::size_t>(c)] * (prefix[l] < suffix[f] ? prefix[l] - prefix[f] : suffix[f] - suffix[l]);
    }
    return exact;
}

// The FFTs' rounding, though each output's share of it is tiny, moves a little mass into the
// window on average (3e-17 to 7e-17 of it per convolution, measured against direct sums), which
// a thousand places add up to 1e-13. The window's mass is known exactly from the kernel's
// partial sums, in long double: the outputs are scaled to it, which takes that drift out. The
// mass is that of the whole kernel for every x, less, for the x whose reach the window cuts,
// the kernel's parts beyond the cuts, each summed from its small end; where those parts are
// the larger share, from the parts in the window instead.
void keep_exact_mass(const std::vector<double>& x, const long double* k, long count, long s, double* y, long size,
                     ConvolutionWorkspace::Buffers& buffers) {
    const long wx = static_cast<long>(x.size());
    const long double whole = long_sum(k, count);
    // Below: x[c], c < s, loses k[0 .. min(s - c, count) - 1].
    long double below = 0, part = 0;
    for (long c = std::min(s, wx) - 1, j = 0; c >= 0; --c) {
        for (const long need = std::min(s - c, count); j < need; ++j) part += k[j];
        below += x[static_cast<std::size_t>(c)] * part;
    }
    // Above: x[c] loses k[max(s + size - c, 0) .. count - 1].
    long double above = 0;
    part = 0;
    for (long c = std::max(0L, s + size - count + 1), j = count - 1; c < wx; ++c) {
        for (const long first = std::max(0L, s + size - c); j >= first; --j) part += k[j];
        above += x[static_cast<std::size_t>(c)] * part;
    }
    const long double all = long_sum(x.data(), wx) * whole;
    const long double exact =
        below + above <= all / 2 ? all - below - above : window_mass(x, k, count, s, size, buffers);
    const long double computed = long_sum(y, size);
    if (!(computed > 0) || !(exact > 0)) return;
    // Only a correction of rounding: anything larger would be a fault of the tilts.
    const long double excess = exact / computed - 1;
    if (fabsl(excess) > 1e-12L) return;
    const auto d = static_cast<double>(excess);
    for (long i = 0; i < size; ++i) y[i] += y[i] * d;
}

// The outputs s .. s + out_count - 1 of z = x * k, directly.
void direct_outputs(const std::vector<double>& x, const long double* k, long count, long s, long out_count, double* y) {
    // In long double throughout: the kernel's terms keep their digits down to 1e-4900, and a
    // sum of many positive terms its last bits.
    const long size = static_cast<long>(x.size());
    for (long i = 0; i < out_count; ++i) {
        const long u = s + i;
        const long lo = std::max(0L, u - count + 1), hi = std::min(size - 1, u);
        long double total = 0;
        for (long c = lo; c <= hi; ++c) total += x[static_cast<std::size_t>(c)] * k[u - c];
        y[i] = static_cast<double>(total);
    }
}

// y (out_count of them, 0 on entry) by tilted FFTs.
void tilted_outputs(const std::vector<double>& x, const TiltedKernel& kernel, long s, long out_count,
                    double relevance_log, ConvolutionWorkspace::Buffers& buffers, double* y) {
    TiltedConvolver conv(x, kernel, s, out_count, buffers, y);
    conv.tilt(0);
    const long size = conv.size();
    long peak = -1;
    for (long i = 0; i < size; ++i) {
        if (conv.resolved(i) && (peak < 0 || conv.y(i) > conv.y(peak))) peak = i;
    }
    if (peak < 0) {
        // The window lies far out on one side of the output's peak: its end nearest the peak
        // is its largest output. A few outputs there summed directly start the run, from which
        // the tilts go on.
        const bool below = conv.rough_peak() < 0;
        peak = below ? 0 : size - 1;
        const int inward = below ? 1 : -1;
        for (long i = peak, done = 0; i >= 0 && i < size && done < 9; i += inward, ++done) conv.sum_directly(i);
    }
    const double floor = conv.y(peak) * std::exp(relevance_log / 2) * std::exp(relevance_log / 2);
    // Whether the resolved run must go on past i (direction +1 upwards, -1 downwards): down to
    // the floor, within the window.
    const auto needed = [&](long i, int direction) {
        const long next = i + direction;
        return next >= 0 && next < size && conv.y(i) >= floor;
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
}
}  // namespace

long double poisson_pmf_extended(long m, long double lambda) { return pmf_at(m, lambda); }

double largest_entry(const std::vector<double>& v) { return largest(v.data(), static_cast<long>(v.size())); }

void scale_by_power_of_two(std::vector<double>& v, int shift) {
    if (shift < -1000 || shift > 1000) {
        for (double& e : v) e = std::ldexp(e, shift);
        return;
    }
    const double factor = std::ldexp(1.0, shift);
    for (double& e : v) e *= factor;
}

std::vector<long double> poisson_terms(long double lambda, PoissonRange range) {
    std::vector<long double> p;
    poisson_terms(lambda, range, p);
    return p;
}

void poisson_terms(long double lambda, PoissonRange range, std::vector<long double>& p) {
    p.resize(static_cast<std::size_t>(range.count));
    const long last = range.first + range.count - 1;
    const long mode = std::clamp(static_cast<long>(floorl(lambda)), range.first, last);
    long double value = pmf_at(mode, lambda);
    p[static_cast<std::size_t>(mode - range.first)] = value;
    // The ratios apart from the chain of products, so that their divisions overlap; one term
    // afresh every 128 (at most 128 roundings of a long double, 1e-17).
    for (long m = mode + 1, k = 1; m <= last; ++m, ++k) {
        const long double ratio = lambda / static_cast<long double>(m);
        value = k % 128 == 0 ? pmf_at(m, lambda) : value * ratio;
        p[static_cast<std::size_t>(m - range.first)] = value;
    }
    value = p[static_cast<std::size_t>(mode - range.first)];
    for (long m = mode - 1, k = 1; m >= range.first; --m, ++k) {
        const long double ratio = static_cast<long double>(m + 1) / lambda;
        value = k % 128 == 0 ? pmf_at(m, lambda) : value * ratio;
        p[static_cast<std::size_t>(m - range.first)] = value;
    }
}

long double binomial_pmf_extended(long k, long t, long double p, long double q) {
    if (k < 0 || k > t) return 0;
    if (p <= 0) return k == 0 ? 1 : 0;
    if (q <= 0) return k == t ? 1 : 0;
    const auto T = static_cast<long double>(t), K = static_cast<long double>(k);
    // The end terms as powers, each through the smaller of p and q.
    if (k == 0) return expl(T * (p < 0.5L ? log1pl(-p) : logl(q)));
    if (k == t) return expl(T * (q < 0.5L ? log1pl(-q) : logl(p)));
    // Loader (2000): exp(stirlerr(t) - stirlerr(k) - stirlerr(t - k) - bd0(k, t p) - bd0(t - k, t q))
    // sqrt(t / (2 pi k (t - k))), every part without cancellation.
    namespace sp = poisson_saddle_point;
    const long double exponent =
        sp::stirling_error<long double>(static_cast<int>(t)) - sp::stirling_error<long double>(static_cast<int>(k)) -
        sp::stirling_error<long double>(static_cast<int>(t - k)) - sp::deviance_term<long double>(K, T * p) -
        sp::deviance_term<long double>(T - K, T * q);
    const long double two_pi = 6.283185307179586476925286766559005768L;
    return expl(exponent) * sqrtl(T / (two_pi * K * (T - K)));
}

long double binomial_pmf_extended(long k, long t, long double p) { return binomial_pmf_extended(k, t, p, 1 - p); }

long double binomial_log_pmf_extended(long k, long t, long double p, long double q) {
    const long double none = -std::numeric_limits<long double>::infinity();
    if (k < 0 || k > t) return none;
    if (p <= 0) return k == 0 ? 0 : none;
    if (q <= 0) return k == t ? 0 : none;
    const auto T = static_cast<long double>(t), K = static_cast<long double>(k);
    if (k == 0) return T * (p < 0.5L ? log1pl(-p) : logl(q));
    if (k == t) return T * (q < 0.5L ? log1pl(-q) : logl(p));
    namespace sp = poisson_saddle_point;
    const long double exponent =
        sp::stirling_error<long double>(static_cast<int>(t)) - sp::stirling_error<long double>(static_cast<int>(k)) -
        sp::stirling_error<long double>(static_cast<int>(t - k)) - sp::deviance_term<long double>(K, T * p) -
        sp::deviance_term<long double>(T - K, T * q);
    return exponent + 0.5L * logl(T / (two_pi_extended * K * (T - K)));
}

BinomialRange binomial_range(long t, long double p, long double q, long double cut) {
    const long mode = std::clamp(static_cast<long>(floorl((static_cast<long double>(t) + 1) * p)), 0L, t);
    const long double top = logl(binomial_pmf_extended(mode, t, p, q));
    const auto keeps = [&](long k) { return logl(binomial_pmf_extended(k, t, p, q)) >= top - cut; };
    // Each side by bisection between the mode and the end (the log pmf is concave).
    BinomialRange range{0, t};
    if (!keeps(t)) {
        long in = mode, out = t;
        while (out - in > 1) {
            const long mid = in + (out - in) / 2;
            (keeps(mid) ? in : out) = mid;
        }
        range.last = in;
    }
    if (!keeps(0)) {
        long in = mode, out = 0;
        while (in - out > 1) {
            const long mid = out + (in - out) / 2;
            (keeps(mid) ? in : out) = mid;
        }
        range.first = in;
    }
    return range;
}

std::vector<long double> binomial_terms(long t, long double p, long double q, BinomialRange range) {
    std::vector<long double> terms;
    binomial_terms(t, p, q, range, terms);
    return terms;
}

void binomial_terms(long t, long double p, long double q, BinomialRange range, std::vector<long double>& terms) {
    const long mode =
        std::clamp(static_cast<long>(floorl((static_cast<long double>(t) + 1) * p)), range.first, range.last);
    terms.resize(static_cast<std::size_t>(range.last - range.first + 1));
    const long double odds = p / q;
    long double value = binomial_pmf_extended(mode, t, p, q);
    terms[static_cast<std::size_t>(mode - range.first)] = value;
    for (long k = mode + 1, j = 1; k <= range.last; ++k, ++j) {
        value = j % 32 == 0 ? binomial_pmf_extended(k, t, p, q)
                            : value * static_cast<long double>(t - k + 1) / static_cast<long double>(k) * odds;
        terms[static_cast<std::size_t>(k - range.first)] = value;
    }
    value = terms[static_cast<std::size_t>(mode - range.first)];
    for (long k = mode - 1, j = 1; k >= range.first; --k, ++j) {
        value = j % 32 == 0 ? binomial_pmf_extended(k, t, p, q)
                            : value * static_cast<long double>(k + 1) / (static_cast<long double>(t - k) * odds);
        terms[static_cast<std::size_t>(k - range.first)] = value;
    }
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

namespace {
// The part of the kernel that reaches the outputs, and where output 0 falls in x * part.
struct Reach {
    const long double* k = nullptr;
    long count = 0;  // terms of the part
    long step = 0;   // the kernel's step of the part's first term
    long s = 0;      // index in x * part of output first
    long first = 0;  // the first output inside x * part
    long outputs = 0;
};
Reach reach_of(const std::vector<double>& x, const WindowKernel& kernel, long out_first, long out_count) {
    Reach r;
    const long wx = static_cast<long>(x.size()), size = static_cast<long>(kernel.terms.size());
    if (wx == 0 || size == 0 || out_count <= 0) return r;
    const long j0 = std::max(0L, out_first - (wx - 1) - kernel.first);
    const long j1 = std::min(size - 1, out_first + out_count - 1 - kernel.first);
    if (j0 > j1) return r;
    r.k = kernel.terms.data() + j0;
    r.count = j1 - j0 + 1;
    r.step = kernel.first + j0;
    const long s = out_first - r.step;
    // Outputs outside x * part (0 .. wx + count - 2) are 0.
    r.first = std::max(0L, -s);
    const long last = std::min(out_count - 1, wx + r.count - 2 - s);
    r.outputs = std::max(0L, last - r.first + 1);
    r.s = s + r.first;
    return r;
}
}  // namespace

std::vector<double> window_convolution_direct(const std::vector<double>& x, const WindowKernel& kernel, long out_first,
                                              long out_count) {
    std::vector<double> y(static_cast<std::size_t>(std::max(0L, out_count)), 0.0);
    const Reach r = reach_of(x, kernel, out_first, out_count);
    if (r.outputs > 0) direct_outputs(x, r.k, r.count, r.s, r.outputs, y.data() + r.first);
    return y;
}

void window_convolution(const std::vector<double>& x, const WindowKernel& kernel, long out_first, long out_count,
                        double relevance_log, ConvolutionWorkspace& workspace, std::vector<double>& y) {
    y.assign(static_cast<std::size_t>(std::max(0L, out_count)), 0.0);
    const Reach r = reach_of(x, kernel, out_first, out_count);
    if (r.outputs <= 0) return;
    const auto wx = static_cast<long>(x.size());
    const double terms = static_cast<double>(r.outputs) * static_cast<double>(std::min(r.count, wx));
    if (terms <= direct_sum_terms || wx < 64 || r.count < 64 || r.outputs < 64) {
        direct_outputs(x, r.k, r.count, r.s, r.outputs, y.data() + r.first);
        return;
    }
    ConvolutionWorkspace::Buffers& buffers = workspace.buffers();
    const TiltedKernel tilted{r.k, r.count, r.step, kernel.poisson_rate, kernel.poisson_reach};
    tilted_outputs(x, tilted, r.s, r.outputs, relevance_log, buffers, y.data() + r.first);
    keep_exact_mass(x, r.k, r.count, r.s, y.data() + r.first, r.outputs, buffers);
}

}  // namespace bandcore::detail
