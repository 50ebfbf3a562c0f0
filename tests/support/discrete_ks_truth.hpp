#ifndef BANDCORE_TESTS_DISCRETE_KS_TRUTH_HPP
#define BANDCORE_TESTS_DISCRETE_KS_TRUTH_HPP

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

// The law of the KS statistic of n draws on atoms with integer weights w_j / W, by
// enumerating the multinomial counts C_j (so that n F_j = n (w_0 + ... + w_j) / W and every
// comparison is exact in integers). Entry m is P(W n D = m), for D_n = max_j |C_j - n F_j| / n
// (sign 0), D_n+ = sup(F_n - F) (sign +1) or D_n- = sup(F - F_n) (sign -1). For a purely
// discrete F the left limit at an atom is the value at the atom before it (or 0 - 0 below the
// first), so the cumulative counts at the atoms carry all three statistics.
inline std::map<int, long double> discrete_ks_distribution(int n, const std::vector<int>& weights, int sign) {
    const int k = static_cast<int>(weights.size());
    int W = 0;
    for (int w : weights) W += w;
    std::map<int, long double> law;
    std::vector<int> counts(k, 0);
    std::function<void(int, int)> enumerate = [&](int atom, int remaining) {
        if (atom == k - 1) {
            counts[atom] = remaining;
            long double log_p = std::lgamma(n + 1.0L);
            int cumulative_count = 0, cumulative_weight = 0, statistic = 0;
            for (int j = 0; j < k; ++j) {
                log_p += counts[j] * std::log(static_cast<long double>(weights[j]) / W) - std::lgamma(counts[j] + 1.0L);
                cumulative_count += counts[j];
                cumulative_weight += weights[j];
                const int difference = W * cumulative_count - n * cumulative_weight;
                statistic = std::max(statistic, sign == 0 ? std::abs(difference) : sign * difference);
            }
            law[statistic] += std::exp(log_p);
            return;
        }
        for (int c = 0; c <= remaining; ++c) {
            counts[atom] = c;
            enumerate(atom + 1, remaining - c);
        }
    };
    enumerate(0, n);
    return law;
}

// P(W n D >= W_n_q) from that law (W n q a whole number; ties count as reaching q).
inline long double discrete_ks_law_tail(const std::map<int, long double>& law, int W_n_q) {
    long double tail = 0;
    for (auto it = law.lower_bound(W_n_q); it != law.end(); ++it) tail += it->second;
    return tail;
}

// P(D_n >= q), two-sided.
inline long double discrete_ks_tail(int n, const std::vector<int>& weights, int W_n_q) {
    return discrete_ks_law_tail(discrete_ks_distribution(n, weights, 0), W_n_q);
}

// P(D_n+ >= q) (sign +1) or P(D_n- >= q) (sign -1).
inline long double discrete_ks_one_sided_tail(int n, const std::vector<int>& weights, int W_n_q, int sign) {
    return discrete_ks_law_tail(discrete_ks_distribution(n, weights, sign), W_n_q);
}

#endif
