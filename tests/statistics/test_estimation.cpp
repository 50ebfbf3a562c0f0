// Maximum-likelihood fits against their closed forms, and the parametric bootstrap against the
// classical result for the normal family with estimated parameters (Lilliefors).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/special_functions/digamma.hpp>

#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/fit_diagnostics.hpp>

TEST(Estimation, ClosedFormFits) {
    const std::vector<double> counts = {0, 1, 1, 2, 3, 5};
    struct Case {
        const char* family;
        std::vector<double> sample;
        std::vector<double> parameters;
    };
    const Case cases[] = {
        {"normal", {1, 2, 3, 6}, {3, std::sqrt(3.5)}},
        {"exponential", {0.5, 1.5}, {1}},
        {"poisson", counts, {2}},
        {"uniform", {0.2, 0.9, 0.4}, {0.2, 0.9}},
        {"discrete-uniform", {3, 7, 4}, {3, 7}},
        {"binomial:10", counts, {10, 0.2}},
        // scipy's names of the same families.
        {"norm", {1, 2, 3, 6}, {3, std::sqrt(3.5)}},
        {"expon", {0.5, 1.5}, {1}},
        {"randint", {3, 7, 4}, {3, 7}},
        {"binom:10", counts, {10, 0.2}},
    };
    for (const Case& c : cases) {
        const bandcore::FittedDistribution fit = bandcore::fit_distribution(c.family, c.sample);
        ASSERT_EQ(fit.parameters.size(), c.parameters.size()) << c.family;
        ASSERT_EQ(fit.parameter_names.size(), c.parameters.size()) << c.family;
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_NEAR(fit.parameters[i], c.parameters[i], 1e-15) << c.family;
        }
    }
    EXPECT_THROW(bandcore::fit_distribution("poisson", {1.5, 2}), std::invalid_argument);
    EXPECT_THROW(bandcore::fit_distribution("cauchy", {1, 2}), std::invalid_argument);
    EXPECT_THROW(bandcore::fit_distribution("normal", {1, 1}), std::invalid_argument);
    // scipy's geom counts trials from 1, the library's geometric failures from 0: no alias.
    EXPECT_THROW(bandcore::fit_distribution("geom", {1, 2}), std::invalid_argument);
    EXPECT_EQ(bandcore::fit_distribution("norm", {1, 2, 3, 6}).spec,
              bandcore::fit_distribution("normal", {1, 2, 3, 6}).spec);
    // The parameters' names, in their order, and which are given rather than estimated (the
    // bindings name the estimates by them).
    const bandcore::FittedDistribution normal = bandcore::fit_distribution("norm", {1, 2, 3, 6});
    EXPECT_EQ(normal.parameter_names, (std::vector<std::string>{"mu", "sigma"}));
    EXPECT_EQ(normal.fixed_parameters, 0);
    const bandcore::FittedDistribution binomial = bandcore::fit_distribution("binomial:10", counts);
    EXPECT_EQ(binomial.parameter_names, (std::vector<std::string>{"n", "p"}));
    EXPECT_EQ(binomial.fixed_parameters, 1);
}

TEST(Estimation, BootstrapMatchesLillieforsCriticalValue) {
    // With estimated mean and variance, the 5% critical value of sqrt(n) D_n tends to 0.886
    // (Lilliefors 1967, "On the Kolmogorov-Smirnov test for normality with mean and variance
    // unknown", JASA 62); at n = 100 it is 0.0886 within about 1%. A sample whose statistic
    // is exactly at that value must get a bootstrap p-value near 0.05.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal(10, 3);
    const int n = 100;
    std::vector<double> sample(n);
    double p_at_critical = -1;
    // Search a sample whose statistic lies near the critical value.
    for (int attempt = 0; attempt < 2000 && p_at_critical < 0; ++attempt) {
        for (double& x : sample) x = normal(rng);
        const auto result = bandcore::bootstrap_ks_test(sample, "normal", 1, 1, 1);
        if (std::fabs(result.statistic - 0.0886) < 0.0015) {
            p_at_critical = bandcore::bootstrap_ks_test(sample, "normal", 4000, 11, 0).pvalue;
        }
    }
    ASSERT_GE(p_at_critical, 0);
    EXPECT_NEAR(p_at_critical, 0.05, 0.015);
}

TEST(Estimation, BootstrapIsReproducibleWhateverTheWorkers) {
    const std::vector<double> sample = {2, 3, 3, 4, 1, 5, 2, 3, 6, 2};
    const auto one = bandcore::bootstrap_ks_test(sample, "poisson", 300, 42, 1);
    const auto many = bandcore::bootstrap_ks_test(sample, "poisson", 300, 42, 4);
    EXPECT_EQ(one.pvalue, many.pvalue);
    EXPECT_EQ(one.statistic, many.statistic);
    EXPECT_GT(one.standard_error, 0);
}

namespace {
// R's warpbreaks$breaks: overdispersed counts (variance 174 against a mean of 28).
const std::vector<double> warpbreaks = {26, 30, 54, 25, 70, 52, 51, 26, 67, 18, 21, 29, 17, 12, 18, 35, 30, 36,
                                        36, 21, 24, 18, 10, 43, 28, 15, 26, 27, 14, 29, 19, 29, 31, 41, 20, 44,
                                        42, 26, 19, 16, 39, 28, 21, 39, 29, 20, 21, 24, 17, 13, 15, 15, 16, 28};

// The log-likelihood of a two-parameter family, from its textbook density (logarithms taken
// by hand, so that a steep density far from its maximum does not underflow to log 0).
using LogLikelihood = double (*)(const std::vector<double>& x, double a, double b);

double negative_binomial_ll(const std::vector<double>& x, double r, double p) {
    double total = 0;
    for (double v : x)
        total += std::lgamma(v + r) - std::lgamma(r) - std::lgamma(v + 1) + r * std::log(p) + v * std::log1p(-p);
    return total;
}
double gamma_ll(const std::vector<double>& x, double k, double theta) {
    double total = 0;
    for (double v : x) total += -std::lgamma(k) - k * std::log(theta) + (k - 1) * std::log(v) - v / theta;
    return total;
}
double lognormal_ll(const std::vector<double>& x, double mu, double sigma) {
    double total = 0;
    for (double v : x) {
        const double z = (std::log(v) - mu) / sigma;
        total += -std::log(v * sigma * std::sqrt(2 * M_PI)) - z * z / 2;
    }
    return total;
}
double weibull_ll(const std::vector<double>& x, double k, double lambda) {
    double total = 0;
    for (double v : x) total += std::log(k / lambda) + (k - 1) * std::log(v / lambda) - std::pow(v / lambda, k);
    return total;
}

// The scores: the derivatives of the log-likelihood in each parameter.
using Score = std::pair<double, double> (*)(const std::vector<double>& x, double a, double b);

std::pair<double, double> negative_binomial_score(const std::vector<double>& x, double r, double p) {
    double dr = 0, dp = 0;
    for (double v : x) {
        dr += boost::math::digamma(v + r) - boost::math::digamma(r) + std::log(p);
        dp += r / p - v / (1 - p);
    }
    return {dr, dp};
}
std::pair<double, double> gamma_score(const std::vector<double>& x, double k, double theta) {
    double dk = 0, dtheta = 0;
    for (double v : x) {
        dk += std::log(v / theta) - boost::math::digamma(k);
        dtheta += v / (theta * theta) - k / theta;
    }
    return {dk, dtheta};
}
std::pair<double, double> lognormal_score(const std::vector<double>& x, double mu, double sigma) {
    double dmu = 0, dsigma = 0;
    for (double v : x) {
        const double z = (std::log(v) - mu) / sigma;
        dmu += z / sigma;
        dsigma += (z * z - 1) / sigma;
    }
    return {dmu, dsigma};
}
std::pair<double, double> weibull_score(const std::vector<double>& x, double k, double lambda) {
    double dk = 0, dlambda = 0;
    for (double v : x) {
        const double t = v / lambda, power = std::pow(t, k);
        dk += 1 / k + std::log(t) - power * std::log(t);
        dlambda += k / lambda * (power - 1);
    }
    return {dk, dlambda};
}

// The second method: Nelder and Mead's (1965) simplex search for the maximum of the
// log-likelihood, in coordinates that keep each parameter in its range (log of a positive
// one, logit of a probability), restarted from its best point until it no longer moves.
std::vector<double> simplex_maximum(const std::function<double(const std::vector<double>&)>& f,
                                    std::vector<double> start) {
    const std::size_t d = start.size();
    for (int restart = 0; restart < 6; ++restart) {
        std::vector<std::vector<double>> points(d + 1, start);
        for (std::size_t i = 0; i < d; ++i) points[i + 1][i] += 0.05;
        std::vector<double> values(d + 1);
        for (std::size_t i = 0; i <= d; ++i) values[i] = -f(points[i]);
        for (int iteration = 0; iteration < 5000; ++iteration) {
            std::vector<std::size_t> order(d + 1);
            for (std::size_t i = 0; i <= d; ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
            const std::size_t best = order[0], worst = order[d], second = order[d - 1];
            if (std::fabs(values[worst] - values[best]) <= 1e-15 * std::fabs(values[best])) break;
            std::vector<double> centre(d, 0);
            for (std::size_t i = 0; i <= d; ++i) {
                if (i == worst) continue;
                for (std::size_t j = 0; j < d; ++j) centre[j] += points[i][j] / static_cast<double>(d);
            }
            const auto along = [&](double t) {
                std::vector<double> q(d);
                for (std::size_t j = 0; j < d; ++j) q[j] = centre[j] + t * (points[worst][j] - centre[j]);
                return q;
            };
            const std::vector<double> reflected = along(-1);
            const double fr = -f(reflected);
            if (fr < values[best]) {
                const std::vector<double> expanded = along(-2);
                const double fe = -f(expanded);
                points[worst] = fe < fr ? expanded : reflected;
                values[worst] = std::min(fe, fr);
            } else if (fr < values[second]) {
                points[worst] = reflected;
                values[worst] = fr;
            } else {
                const std::vector<double> contracted = along(0.5);
                const double fc = -f(contracted);
                if (fc < values[worst]) {
                    points[worst] = contracted;
                    values[worst] = fc;
                } else {
                    for (std::size_t i = 0; i <= d; ++i) {
                        if (i == best) continue;
                        for (std::size_t j = 0; j < d; ++j) points[i][j] = (points[i][j] + points[best][j]) / 2;
                        values[i] = -f(points[i]);
                    }
                }
            }
        }
        start = points[static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin())];
    }
    return start;
}
}  // namespace

TEST(Estimation, LognormalMatchesItsClosedForm) {
    // log x = 0, 1, 2: mu = 1, sigma = sqrt(2/3).
    const auto fit = bandcore::fit_distribution("lognormal", {1, std::exp(1.0), std::exp(2.0)});
    EXPECT_NEAR(fit.parameters[0], 1, 1e-15);
    EXPECT_NEAR(fit.parameters[1], std::sqrt(2.0 / 3), 1e-15);
}

TEST(Estimation, NumericalFitsAreTheMaximumOfTheLikelihood) {
    // Spread over orders of magnitude (a gamma shape below 1) and tightly clustered (a large
    // Weibull shape), besides the counts.
    const std::vector<double> spread = {0.003, 0.02, 0.4, 1.1, 2.5, 7, 30, 0.07, 0.9, 5};
    const std::vector<double> clustered = {9.8, 10.1, 10.0, 9.9, 10.2, 10.05, 9.95, 10.15};
    const std::vector<double> counts = {0, 0, 0, 1, 0, 3, 0, 7, 2, 0, 0, 12, 1, 0, 4};
    struct Case {
        const char* family;
        const std::vector<double>* sample;
        LogLikelihood log_likelihood;
        Score score;
        bool second_is_probability;  // the negative binomial's p, else a positive parameter
        bool first_is_location;      // lognormal's mu
    };
    const Case cases[] = {
        {"negative-binomial", &warpbreaks, negative_binomial_ll, negative_binomial_score, true, false},
        {"negative-binomial", &counts, negative_binomial_ll, negative_binomial_score, true, false},
        {"gamma", &warpbreaks, gamma_ll, gamma_score, false, false},
        {"gamma", &spread, gamma_ll, gamma_score, false, false},
        {"gamma", &clustered, gamma_ll, gamma_score, false, false},
        {"weibull", &warpbreaks, weibull_ll, weibull_score, false, false},
        {"weibull", &spread, weibull_ll, weibull_score, false, false},
        {"weibull", &clustered, weibull_ll, weibull_score, false, false},
        {"lognormal", &spread, lognormal_ll, lognormal_score, false, true},
    };
    for (const Case& c : cases) {
        const std::vector<double>& x = *c.sample;
        const auto fit = bandcore::fit_distribution(c.family, x);
        ASSERT_EQ(fit.parameters.size(), 2U) << c.family;
        const double a = fit.parameters[0], b = fit.parameters[1];
        const auto ll = [&](double u, double v) { return c.log_likelihood(x, u, v); };
        // Score 0: the textbook score, each component times its parameter (times p (1 - p) for a
        // probability) so that they are comparable across families, vanishes to a part in 10^6 of n.
        const double n = static_cast<double>(x.size());
        const auto [score_a, score_b] = c.score(x, a, b);
        EXPECT_NEAR(score_a * (c.first_is_location ? 1 : a), 0, 1e-6 * n) << c.family;
        EXPECT_NEAR(score_b * (c.second_is_probability ? b * (1 - b) : b), 0, 1e-6 * n) << c.family;
        // The simplex search from a point away from the fit finds the same maximum.
        const auto to_parameters = [&](const std::vector<double>& z) {
            const double first = c.first_is_location ? z[0] : std::exp(z[0]);
            const double second = c.second_is_probability ? 1 / (1 + std::exp(-z[1])) : std::exp(z[1]);
            return std::pair<double, double>(first, second);
        };
        const auto objective = [&](const std::vector<double>& z) {
            const auto [u, v] = to_parameters(z);
            const double value = ll(u, v);
            return std::isfinite(value) ? value : -HUGE_VAL;
        };
        const std::vector<double> start = {c.first_is_location ? a + 0.3 : std::log(a) + 0.3,
                                           c.second_is_probability ? std::log(b / (1 - b)) - 0.3 : std::log(b) - 0.3};
        const auto [u, v] = to_parameters(simplex_maximum(objective, start));
        EXPECT_NEAR(u / a, 1, 1e-5) << c.family << " " << a << " " << u;
        EXPECT_NEAR(v / b, 1, 1e-5) << c.family << " " << b << " " << v;
        EXPECT_GE(ll(a, b), ll(u, v) - 1e-10 * std::fabs(ll(u, v))) << c.family;
    }
}

TEST(Estimation, NumericalFitsAtTheEdgesOfTheirFamilies) {
    // Counts no more spread than a Poisson's: the likelihood rises with r toward the Poisson
    // limit, and the fit is the family's largest r with the sample's mean.
    const auto flat = bandcore::fit_distribution("negative-binomial", {2, 3, 2, 3, 2, 3});
    EXPECT_EQ(flat.parameters[0], 1e7);
    EXPECT_NEAR(flat.parameters[0] * (1 - flat.parameters[1]) / flat.parameters[1], 2.5, 1e-9);
    const struct {
        const char* family;
        std::vector<double> sample;
        const char* message;
    } refused[] = {
        {"negative-binomial", {0, 0, 0}, "the mean is 0"},    {"negative-binomial", {1, 2.5}, "whole numbers >= 0"},
        {"negative-binomial", {-1, 2}, "whole numbers >= 0"}, {"gamma", {0, 1, 2}, "must be > 0"},
        {"gamma", {3, 3, 3}, "all values are equal"},         {"weibull", {-1, 2}, "must be > 0"},
        {"weibull", {2, 2}, "all values are equal"},          {"lognormal", {0.5, 0}, "must be > 0"},
        {"lognormal", {4, 4}, "all values are equal"},
    };
    for (const auto& c : refused) {
        try {
            bandcore::fit_distribution(c.family, c.sample);
            ADD_FAILURE() << c.family << " fitted";
        } catch (const bandcore::input_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Estimation, BootstrapSeparatesPoissonFromNegativeBinomialOnWarpbreaks) {
    // The Poisson's variance is its mean, 28, where the counts' is 174: no replicate of the
    // Poisson fit comes near the observed statistic; the negative binomial fits.
    const auto poisson = bandcore::bootstrap_ks_test(warpbreaks, "poisson", 999, 1, 4);
    const auto negative_binomial = bandcore::bootstrap_ks_test(warpbreaks, "negative-binomial", 999, 1, 4);
    EXPECT_EQ(poisson.pvalue, 1.0 / 1000);
    EXPECT_GT(negative_binomial.pvalue, 0.05);
    // The fitted mean of the negative binomial is the sample's (its score in p is 0 there).
    const double r = negative_binomial.fit.parameters[0], p = negative_binomial.fit.parameters[1];
    EXPECT_NEAR(r * (1 - p) / p, 1520.0 / 54, 1e-12);
}

TEST(Estimation, RoundedNormalMaximisesTheLikelihoodOfTheCells) {
    // Normal values recorded to steps of H: cells (k +- 1/2) H with probability
    // Phi(b) - Phi(a), written here with erfc, the score in closed form.
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal(3, 0.4);
    const struct {
        double H;
        const char* family;
    } grids[] = {{0.1, "round:0.1:normal"}, {0.5, "round:0.5:normal"}, {1, "round:1:normal"}};
    for (const auto& grid : grids) {
        std::vector<double> x(80);
        for (double& v : x) v = std::round(normal(rng) / grid.H) * grid.H;
        const auto fit = bandcore::fit_distribution(grid.family, x);
        ASSERT_EQ(fit.parameters.size(), 2U);
        const double mu = fit.parameters[0], sigma = fit.parameters[1];
        const auto Phi = [](double z) { return std::erfc(-z / std::sqrt(2.0)) / 2; };
        const auto phi = [](double z) { return std::exp(-z * z / 2) / std::sqrt(2 * M_PI); };
        const auto log_likelihood = [&](double m, double s) {
            double total = 0;
            for (double v : x) total += std::log(Phi((v + grid.H / 2 - m) / s) - Phi((v - grid.H / 2 - m) / s));
            return total;
        };
        // d/dmu and sigma d/dsigma of the log-likelihood.
        double score_mu = 0, score_sigma = 0;
        for (double v : x) {
            const double a = (v - grid.H / 2 - mu) / sigma, b = (v + grid.H / 2 - mu) / sigma;
            const double cell = Phi(b) - Phi(a);
            score_mu += (phi(a) - phi(b)) / (sigma * cell);
            score_sigma += (a * phi(a) - b * phi(b)) / cell;
        }
        EXPECT_NEAR(sigma * score_mu, 0, 1e-6 * 80) << grid.family;
        EXPECT_NEAR(score_sigma, 0, 1e-6 * 80) << grid.family;
        const auto objective = [&](const std::vector<double>& z) {
            const double value = log_likelihood(z[0], std::exp(z[1]));
            return std::isfinite(value) ? value : -HUGE_VAL;
        };
        const std::vector<double> best = simplex_maximum(objective, {mu + 0.2, std::log(sigma) + 0.3});
        EXPECT_NEAR(best[0], mu, 1e-5 * sigma) << grid.family;
        EXPECT_NEAR(std::exp(best[1]) / sigma, 1, 1e-5) << grid.family;
        EXPECT_EQ(fit.spec.rfind(std::string(grid.family) + ":", 0), 0U) << fit.spec;
    }
}

TEST(Estimation, TruncatedExponentialHasTheGeometricsClosedForm) {
    // Exponential(rate) values recorded as their whole part (round:1,0): k = floor(X) is
    // geometric with P(k) = (1 - q) q^k, q = e^-rate, whose MLE gives rate = log(1 + 1 / mean k).
    std::mt19937_64 rng(11);
    std::exponential_distribution<double> exponential(0.7);
    std::vector<double> x(200);
    for (double& v : x) v = std::floor(exponential(rng));
    double mean = 0;
    for (double v : x) mean += v / static_cast<double>(x.size());
    const auto fit = bandcore::fit_distribution("round:1,0:exponential", x);
    ASSERT_EQ(fit.parameters.size(), 1U);
    EXPECT_NEAR(fit.parameters[0] / std::log1p(1 / mean), 1, 1e-6);
    EXPECT_EQ(fit.spec.rfind("round:1,0:exponential:", 0), 0U) << fit.spec;
    // Its replicates land on the grid's atoms (one off them would make D* = 1 and p tiny).
    const auto test = bandcore::bootstrap_ks_test(x, "round:1,0:exponential", 200, 3, 2);
    EXPECT_GT(test.pvalue, 0.05);
    EXPECT_THROW(bandcore::fit_distribution("round:1,2:exponential", x), std::invalid_argument);
}

TEST(Estimation, RoundedFamiliesInTheBootstrap) {
    // Values of a rounded normal: its fit on the grid is not rejected, the replicates land on
    // the grid's atoms (a value off them would make D* = 1 and p tiny), and the continuous fit
    // of the same values is rejected for its ties.
    std::mt19937_64 rng(9);
    std::normal_distribution<double> normal(10, 0.3);
    std::vector<double> x(60);
    for (double& v : x) v = std::round(normal(rng) * 10) / 10;
    const auto rounded = bandcore::bootstrap_ks_test(x, "round:0.1:normal", 400, 3, 4);
    const auto continuous = bandcore::bootstrap_ks_test(x, "normal", 400, 3, 4);
    EXPECT_GT(rounded.pvalue, 0.05);
    EXPECT_LT(continuous.pvalue, rounded.pvalue);
    // The ties are named as ks_test names them against a fixed continuous F (they went unsaid);
    // on the grid's atoms there are none to name.
    EXPECT_TRUE(rounded.warnings.empty());
    EXPECT_EQ(continuous.warnings,
              bandcore::check_sample_against(x, continuous.fit.distribution).diagnostics.warnings());
    ASSERT_EQ(continuous.warnings.size(), 1U);
    EXPECT_NE(continuous.warnings[0].find("ties have probability 0"), std::string::npos) << continuous.warnings[0];
    const auto gamma = bandcore::fit_distribution("round:0.1:gamma", x);
    EXPECT_EQ(gamma.spec.rfind("round:0.1:gamma:", 0), 0U);
    // A recorded 0 of a positive family: the gamma's cell (-1/2, 1/2) holds probability.
    const auto counts = bandcore::fit_distribution("round:1:gamma", {0, 1, 1, 2, 3, 2, 5, 1});
    EXPECT_GT(counts.parameters[0], 0);
    const struct {
        const char* family;
        std::vector<double> sample;
        const char* message;
    } refused[] = {
        {"round:0.5:normal", {1, 1.5, 2.2}, "the value 2.2000000000000002 is not a multiple of the step 0.5"},
        {"round:0.1:uniform", {1, 2}, "cannot be estimated"},
        {"round:0.1:poisson", {1, 2}, "needs a continuous FAMILY"},
        {"round:0:normal", {1, 2}, "is not a number > 0"},
        {"round:0.1", {1, 2}, "needs a step H and a family"},
        {"round:0.1:cauchy", {1, 2}, "cannot estimate the parameters of 'cauchy'"},
        {"round:1:gamma", {-1, 1, 2}, "a value's cell has probability 0"},
    };
    for (const auto& c : refused) {
        try {
            bandcore::fit_distribution(c.family, c.sample);
            ADD_FAILURE() << c.family << " fitted";
        } catch (const bandcore::input_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
