// The two-sided KS tail's first approximation 2 P(D_n+ >= d), d = LAMBDA / sqrt(N), by the
// Birnbaum-Tingey sum in quad precision on 15 threads (the terms below j = 0.03 N, under
// 1e-40 of the sum for LAMBDA >= 2.5, left out): a truth for the one-sided sums at large n.
// Usage: smirnov_quad N LAMBDA

#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: smirnov_quad N LAMBDA\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const double d_double = std::atof(argv[2]) / std::sqrt(static_cast<double>(n));
    const __float128 d = d_double, N = n, log_n_factorial = lgammaq(N + 1);
    const int first = static_cast<int>(0.03 * n), last = static_cast<int>(std::floor(n * (1 - d_double)));
    const int threads = 15;
    std::vector<__float128> parts(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            __float128 sum = 0;
            for (int j = first + t; j <= last; j += threads) {
                const __float128 a = d + static_cast<__float128>(j) / N, b = 1 - a;
                if (!(b > 0)) continue;
                sum +=
                    expq(log_n_factorial - lgammaq(j + 1) - lgammaq(N - j + 1) + (j - 1) * logq(a) + (N - j) * logq(b));
            }
            parts[static_cast<std::size_t>(t)] = sum;
        });
    }
    for (std::thread& thread : pool) thread.join();
    __float128 sum = 0;
    for (const __float128 part : parts) sum += part;
    char text[64];
    quadmath_snprintf(text, sizeof text, "%.20Qe", 2 * d * sum);
    std::printf("n = %d, d = %.17g: 2 P(D_n+ >= d) = %s\n", n, d_double, text);
    return 0;
}
