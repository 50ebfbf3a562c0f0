#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numerics/banded_convolution.hpp"
#include "numerics/fftwconvolver.hpp"

// Every region of the banded sum (zeros below the band, the partial sums where the band is
// cut by j <= i, the vector blocks and the scalar remainder) against the direct full sum.
TEST(BandedConvolution, MatchesTheDirectSumOfTheWholeKernel) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int size : {1, 2, 5, 28, 29, 64, 100, 301}) {
        std::vector<double> input(size);
        for (double& x : input) x = uniform(rng);
        for (auto [first, last] : {std::pair{0, 0}, {0, 6}, {0, 28}, {3, 9}, {0, 400}, {50, 80}, {size, size + 3}}) {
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
            convolve_banded(size, {band.data(), first, last, low.data(), low_first, low_last, main_first, main_last},
                            input.data(), banded.data());
            convolve_same_size_naive(size, kernel.data(), input.data(), full.data());
            for (int i = 0; i < size; ++i) {
                EXPECT_NEAR(banded[i], full[i], 1e-14 * (1 + full[i]))
                    << size << " [" << first << "," << last << "] " << i;
            }
        }
    }
}
