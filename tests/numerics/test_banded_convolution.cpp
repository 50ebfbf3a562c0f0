#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numerics/banded_convolution.hpp"
#include "numerics/fftwconvolver.hpp"

using bandcore::detail::banded_padding;
using bandcore::detail::convolve_banded;
using bandcore::detail::convolve_banded_padded;
using bandcore::detail::convolve_same_size_naive;
using bandcore::detail::KernelBand;
using bandcore::detail::weighted_overflow;

// Every region of the banded sum (zeros below the band, the partial sums where the band is
// cut by j <= i, the vector blocks and the scalar remainder) against the direct full sum.
TEST(BandedConvolution, MatchesTheDirectSumOfTheWholeKernel) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // The input's mass on all of it, or only on a stretch (zeros at its front, its back, both:
    // the window after a jump of a discrete F), which the one-by-one outputs skip.
    for (int size : {1, 2, 5, 28, 29, 64, 100, 301}) {
        for (auto [zero_front, zero_back] : {std::pair{0, 0}, {size / 3, 0}, {0, size / 2}, {size / 4, size / 3}}) {
            std::vector<double> input(size, 0.0);
            for (int i = zero_front; i < size - zero_back; ++i) input[i] = uniform(rng);
            for (auto [first, last] :
                 {std::pair{0, 0}, {0, 6}, {0, 28}, {3, 9}, {0, 400}, {50, 80}, {size, size + 3}}) {
                std::vector<double> kernel(size, 0.0), band;
                for (int j = first; j <= last; ++j) {
                    band.push_back(uniform(rng));
                    if (j < size) kernel[j] = band.back();
                }
                // Low parts on a middle stretch of the band, added to the kernel they belong to.
                std::vector<double> low;
                const int low_first = first + (last - first) / 3, low_last = first + (last - first) / 2;
                for (int j = low_first; j <= low_last; ++j) {
                    low.push_back(1e-17 * uniform(rng));
                    if (j < size) kernel[j] += low.back();
                }
                std::vector<double> banded(size, -1.0), full(size);
                const int main_first = first + (last - first) / 4, main_last = first + (3 * (last - first)) / 4;
                convolve_banded(size,
                                {band.data(), first, last, low.data(), low_first, low_last, main_first, main_last},
                                input.data(), banded.data());
                convolve_same_size_naive(size, kernel.data(), input.data(), full.data());
                for (int i = 0; i < size; ++i) {
                    EXPECT_NEAR(banded[i], full[i], 1e-14 * (1 + full[i]))
                        << size << " [" << first << "," << last << "] " << i << " zeros " << zero_front << ","
                        << zero_back;
                }
            }
        }
    }
}

// The padded variant: zeros below the vector (as many as the band reaches), room behind it;
// against the same direct full sum, and nothing written beyond the room it may use.
TEST(BandedConvolution, PaddedSumsMatchTheDirectSum) {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int size : {1, 3, 27, 28, 29, 57, 100, 301}) {
        for (auto [first, last] : {std::pair{0, 0}, {0, 6}, {0, 28}, {3, 9}, {0, 120}, {50, 80}}) {
            const int front = last + 1;
            std::vector<double> input(static_cast<std::size_t>(front + size + banded_padding), 0.0);
            for (int i = 0; i < size; ++i) input[static_cast<std::size_t>(front + i)] = uniform(rng);
            // Whatever lies behind the vector must not reach the outputs that count.
            for (int i = 0; i < banded_padding; ++i) input[static_cast<std::size_t>(front + size + i)] = 1e300;
            std::vector<double> kernel(static_cast<std::size_t>(size), 0.0), band, low;
            for (int j = first; j <= last; ++j) {
                band.push_back(uniform(rng));
                if (j < size) kernel[static_cast<std::size_t>(j)] = band.back();
            }
            const int low_first = first, low_last = first + (last - first) / 2;
            for (int j = low_first; j <= low_last; ++j) {
                low.push_back(1e-17 * uniform(rng));
                if (j < size) kernel[static_cast<std::size_t>(j)] += low.back();
            }
            const double sentinel = -7;
            std::vector<double> output(static_cast<std::size_t>(size + 2 * banded_padding), sentinel);
            const int written =
                convolve_banded_padded(size, {band.data(), first, last, low.data(), low_first, low_last, first, last},
                                       input.data() + front, output.data());
            EXPECT_GE(written, size);
            EXPECT_LE(written, size + banded_padding);
            std::vector<double> full(static_cast<std::size_t>(size));
            convolve_same_size_naive(size, kernel.data(), input.data() + front, full.data());
            for (int i = 0; i < size; ++i) {
                EXPECT_NEAR(output[static_cast<std::size_t>(i)], full[static_cast<std::size_t>(i)],
                            1e-14 * (1 + full[static_cast<std::size_t>(i)]))
                    << size << " [" << first << "," << last << "] " << i;
            }
            for (std::size_t i = static_cast<std::size_t>(written); i < output.size(); ++i) {
                EXPECT_EQ(output[i], sentinel) << size << " " << i;
            }
        }
    }
}

// The weighted mass past the vector's end against the direct sum: the whole convolution of the
// vector followed by zeros, its outputs past the end each times its weight.
TEST(BandedConvolution, WeightedOverflowMatchesTheOutputsPastTheEnd) {
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int size : {1, 2, 7, 30, 100}) {
        for (auto [first, last] : {std::pair{0, 0}, {0, 5}, {0, 29}, {2, 9}, {0, 300}, {40, 70}}) {
            std::vector<double> band;
            for (int j = first; j <= last; ++j) band.push_back(uniform(rng));
            const KernelBand kernel{band.data(), first, last, nullptr, last + 1, last, first, last};
            // Mass on all of the vector, or on a stretch only (as in the test above), or none.
            for (auto [zero_front, zero_back] :
                 {std::pair{0, 0}, {size / 3, 0}, {0, size / 2}, {size / 4, size / 3}, {size, 0}}) {
                std::vector<double> input(static_cast<std::size_t>(size), 0.0);
                for (int i = zero_front; i < size - zero_back; ++i) input[static_cast<std::size_t>(i)] = uniform(rng);
                for (int landing : {0, 1, 3, last + 2}) {
                    std::vector<double> weights(static_cast<std::size_t>(landing));
                    for (double& w : weights) w = uniform(rng);
                    double direct = 0;
                    for (int u = 0; u < landing; ++u) {
                        const int i = size + u;  // a count past the vector's end
                        for (int j = first; j <= last; ++j) {
                            if (i - j >= 0 && i - j < size) {
                                direct += weights[static_cast<std::size_t>(u)] *
                                          band[static_cast<std::size_t>(j - first)] *
                                          input[static_cast<std::size_t>(i - j)];
                            }
                        }
                    }
                    const double overflow = weighted_overflow(size, kernel, input.data(), weights.data(), landing);
                    EXPECT_NEAR(overflow, direct, 1e-13 * direct)
                        << size << " [" << first << "," << last << "] " << landing << " zeros " << zero_front << ","
                        << zero_back;
                }
            }
        }
    }
}
