/*
 * Holds the convolver to a long double reference sum, to the direct double sum and to cases solved
 * by hand. One helper builds the operands for both the accuracy and the impulse test. Sizes
 * cluster around 79 and 80, where transform plans start to be created, and around 128 and 129,
 * where a second pair becomes necessary. The death tests pin the assertions that stop oversized
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/fftwconvolver.hpp"
#include "numerics/poisson_pmf.hpp"

using bandcore::detail::convolve_same_size_naive;
using bandcore::detail::elementwise_complex_product;
using bandcore::detail::FFTW_R2C_1D_Executor;
using bandcore::detail::FFTWConvolver;
using bandcore::detail::PoissonPMFGenerator;

namespace {
std::vector<long double> reference_convolution(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<long double> out(a.size(), 0.0L);
    // Output i sums a[j] * b[i - j] for j <= i only, so the tail past a.size() is dropped and b
    // must be at least as long as a. Widening a[j] first makes the product itself long double.
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) out[i] += static_cast<long double>(a[j]) * b[i - j];
    return out;
}

// A Poisson PMF and a probability-like vector: the operands the engines pass.
void engine_like_operands(int size, std::vector<double>& pmf, std::vector<double>& probs) {
    pmf.assign(size, 0.0);
    probs.assign(size, 0.0);
    PoissonPMFGenerator generator(size);
    // The rate puts the peak inside the vector, near index 300 for size 1000.
    generator.compute_pmf(size, 0.3 * size, pmf.data());
    // Seeding with the size gives each size the same operands on every run.
    std::mt19937_64 rng(size);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (double& p : probs) p = uniform(rng) / size;
}
}  // namespace

TEST(Convolver, SizeOneIsAProduct) {
    FFTWConvolver convolver(4);
    const double a = 0.75, b = 0.5;
    double out = 0;
    convolver.convolve_same_size(1, &a, &b, &out);
    // 0.375 is exactly representable, so equality is fair here.
    EXPECT_EQ(out, 0.375);
}

TEST(Convolver, DirectAndFFTAgreeWithAnExtendedPrecisionSum) {
    FFTWConvolver convolver(3000);
    for (int size : {2, 50, 79, 80, 81, 128, 129, 1000, 3000}) {
        std::vector<double> a, b, out(size), naive(size);
        engine_like_operands(size, a, b);
        const std::vector<long double> truth = reference_convolution(a, b);
        long double largest = 0;
        for (long double v : truth) largest = std::max(largest, v);
        convolver.convolve_same_size(size, a.data(), b.data(), out.data());
        convolve_same_size_naive(size, a.data(), b.data(), naive.data());
        for (int i = 0; i < size; ++i) {
            // The FFT error is relative to the largest term; the direct sum's to each term.
            EXPECT_NEAR(out[i], static_cast<double>(truth[i]), 1e-14 * static_cast<double>(largest))
                << size << " " << i;
            // The 1e-300 covers products that underflow in double but not in long double, where a
            // purely relative bound would be too tight.
            EXPECT_NEAR(naive[i], static_cast<double>(truth[i]), 1e-14 * static_cast<double>(truth[i]) + 1e-300)
                << size;
        }
    }
}

TEST(Convolver, UnitImpulseLeavesTheOtherOperand) {
    FFTWConvolver convolver(200);
    for (int size : {79, 200}) {
        std::vector<double> impulse(size, 0.0), pmf, probs, out(size);
        impulse[0] = 1;
        engine_like_operands(size, pmf, probs);
        convolver.convolve_same_size(size, impulse.data(), probs.data(), out.data());
        for (int i = 0; i < size; ++i) {
            // Up to 79 no transform runs, and multiplying by 1 and adding zeros is exact. At 200
            // the transform rounds, so only closeness can be asked.
            if (size <= 79) {
                EXPECT_EQ(out[i], probs[i]);
            } else {
                EXPECT_NEAR(out[i], probs[i], 1e-16);
            }
        }
    }
}

TEST(Convolver, PlansAreCachedPerPaddedLength) {
    FFTWConvolver convolver(300);
    std::vector<double> a(300, 0.001), b(300, 0.002), out(300);
    convolver.convolve_same_size(79, a.data(), b.data(), out.data());
    EXPECT_EQ(convolver.executor_pairs_created(), 0);
    convolver.convolve_same_size(80, a.data(), b.data(), out.data());
    convolver.convolve_same_size(128, a.data(), b.data(), out.data());
    EXPECT_EQ(convolver.executor_pairs_created(), 1);
    convolver.convolve_same_size(129, a.data(), b.data(), out.data());
    EXPECT_EQ(convolver.executor_pairs_created(), 2);
}

TEST(Convolver, SmallConvolverAcceptsEveryAdmittedSize) {
    // Sizes up to N + 127 are admitted; their spectra must fit even for tiny N.
    for (int N : {1, 10, 64}) {
        FFTWConvolver convolver(N);
        // For N = 10 this is 137, the largest size admitted. The last output is a[0] * b[136] = 1.
        const int size = N + 127;
        std::vector<double> a(size, 0.0), b(size, 1.0), out(size);
        a[0] = 1;
        convolver.convolve_same_size(size, a.data(), b.data(), out.data());
        EXPECT_NEAR(out[size - 1], 1.0, 1e-14);
    }
}

TEST(ConvolverDeathTest, RejectsSizesBeyondTheMaximum) {
    FFTWConvolver convolver(10);
    std::vector<double> a(200), b(200), out(200);
    // 138 is 10 + 127 + 1, the first size refused; the buffers hold 200, so the size check alone
    // is at stake.
    EXPECT_DEATH(convolver.convolve_same_size(138, a.data(), b.data(), out.data()),
                 "input_buffers_size <= maximum_input_size");
}

TEST(ExecutorDeathTest, TooLongInputIsReportedThenAsserted) {
    FFTW_R2C_1D_Executor executor(8);
    std::vector<double> data(9);
    EXPECT_DEATH(executor.set_input_zeropadded(data.data(), 9), "size: 9input_size: 8\n.*size <= input_size");
}

TEST(ElementwiseComplexProduct, ScalesTheFirstOperand) {
    const std::complex<double> a[2] = {{1, 2}, {0.5, -1}}, b[2] = {{3, -1}, {2, 2}};
    std::complex<double> out[2];
    // By hand: (1 + 2i)(3 - i) = 5 + 5i, halved to 2.5 + 2.5i; (0.5 - i)(2 + 2i) = 3 - i, halved
    // to 1.5 - 0.5i.
    elementwise_complex_product(2, a, b, out, 0.5);
    EXPECT_EQ(out[0], std::complex<double>(2.5, 2.5));
    EXPECT_EQ(out[1], std::complex<double>(1.5, -0.5));
}
