#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tinymt64.hpp"

namespace {
// The generator authors' published first 30 tempered outputs after seeding with 1.
std::vector<uint64_t> reference_outputs() {
    std::ifstream in(TINYMT64_REFERENCE_PATH);
    std::vector<uint64_t> outputs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream numbers(line);
        uint64_t x;
        while (numbers >> x) outputs.push_back(x);
    }
    return outputs;
}

tinymt64_t seeded(uint64_t seed) {
    tinymt64_t state;
    tinymt64_set_default_parameters(&state);
    tinymt64_init(&state, seed);
    return state;
}
}  // namespace

TEST(TinyMT64, MatchesThePublishedReferenceOutput) {
    const std::vector<uint64_t> expected = reference_outputs();
    ASSERT_EQ(expected.size(), 30u);
    tinymt64_t state = seeded(1);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const double drawn = tinymt64_generate_double01(&state);
        EXPECT_EQ(drawn, std::ldexp(static_cast<double>(expected[k] >> 12), -52)) << k;
        EXPECT_EQ(tinymt64_temper(&state), expected[k]) << k;
    }
}

TEST(TinyMT64, DrawsLieOnTheGridOfHalfOpenUnitInterval) {
    tinymt64_t a = seeded(12345), b = seeded(12345);
    for (int i = 0; i < 100000; ++i) {
        const double d = tinymt64_generate_double01(&a);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const double scaled = std::ldexp(d, 52);
        ASSERT_EQ(scaled, std::floor(scaled));
        ASSERT_EQ(d, tinymt64_generate_double01(&b));  // same seed, same sequence
    }
}

TEST(TinyMT64, AllZeroStateIsReplacedByTheCertifiedOne) {
    // Each seeding round XORs into one word a function of the other, so the rounds undo
    // themselves when run backwards. Running them back from the zero state gives the initial
    // words that seeding turns into zero; parameters mat1 = mat2 = 0 and tmat = word 1 with
    // seed = word 0 produce exactly those initial words.
    uint64_t status[2] = {0, 0};
    for (int i = 7; i >= 1; --i) {
        const uint64_t s = status[(i - 1) & 1];
        status[i & 1] ^= static_cast<uint64_t>(i) + 6364136223846793005ULL * (s ^ (s >> 62));
    }
    tinymt64_t state{};
    state.mat1 = 0;
    state.mat2 = 0;
    state.tmat = status[1];
    tinymt64_init(&state, status[0]);
    EXPECT_EQ(state.status[0], 84u);  // 'T'
    EXPECT_EQ(state.status[1], 77u);  // 'M'
}
