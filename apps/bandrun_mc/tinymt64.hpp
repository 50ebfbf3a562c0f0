#ifndef BANDRUN_MC_TINYMT64_HPP
#define BANDRUN_MC_TINYMT64_HPP

#include <cstdint>
#include <cstring>

// TinyMT64, the 64-bit Tiny Mersenne Twister: 127 bits of state, period 2^127 - 1.
// M. Saito and M. Matsumoto (2011), "Tiny Mersenne Twister (TinyMT)", Hiroshima University.
// The parameter set (mat1, mat2, tmat) must be set before seeding, which mixes it in.
struct tinymt64_t {
    uint64_t status[2];
    uint32_t mat1;
    uint32_t mat2;
    uint64_t tmat;
};

// The published default parameter set.
inline void tinymt64_set_default_parameters(tinymt64_t* state) {
    state->mat1 = 0xfa051f40U;
    state->mat2 = 0xffd0fff4U;
    state->tmat = 0x58d02ffeffbfffbcULL;
}

namespace tinymt64_detail {
constexpr uint64_t mask = 0x7fffffffffffffffULL;
constexpr int sh0 = 12;
constexpr int sh1 = 11;
constexpr int sh8 = 8;
constexpr uint64_t seed_multiplier = 6364136223846793005ULL;
constexpr int seed_rounds = 7;
}  // namespace tinymt64_detail

// Seeds the state from one 64-bit integer.
inline void tinymt64_init(tinymt64_t* state, uint64_t seed) {
    using namespace tinymt64_detail;
    state->status[0] = seed ^ (static_cast<uint64_t>(state->mat1) << 32);
    state->status[1] = state->mat2 ^ state->tmat;
    for (int i = 1; i < seed_rounds + 1; ++i) {
        const uint64_t s = state->status[(i - 1) & 1];
        state->status[i & 1] ^= static_cast<uint64_t>(i) + seed_multiplier * (s ^ (s >> 62));
    }
    // Period certification: the all-zero state would repeat for ever.
    if ((state->status[0] & mask) == 0 && state->status[1] == 0) {
        state->status[0] = 'T';
        state->status[1] = 'M';
    }
}

// Advances the state by one step.
inline void tinymt64_next_state(tinymt64_t* state) {
    using namespace tinymt64_detail;
    state->status[0] &= mask;
    uint64_t x = state->status[0] ^ state->status[1];
    x ^= x << sh0;
    x ^= x >> 32;
    x ^= x << 32;
    x ^= x << sh1;
    state->status[0] = state->status[1];
    state->status[1] = x;
    if (x & 1) {
        state->status[0] ^= state->mat1;
        state->status[1] ^= static_cast<uint64_t>(state->mat2) << 32;
    }
}

// The tempered 64-bit output of the current state.
inline uint64_t tinymt64_temper(const tinymt64_t* state) {
    uint64_t x = state->status[0] + state->status[1];
    x ^= state->status[0] >> tinymt64_detail::sh8;
    if (x & 1) x ^= state->tmat;
    return x;
}

// Advances, then returns a double in [0, 1) with 52 random bits: the tempered output's top 52
// bits as the mantissa of a number in [1, 2), minus 1. 0 is possible, 1 is not.
inline double tinymt64_generate_double01(tinymt64_t* state) {
    tinymt64_next_state(state);
    const uint64_t bits = (tinymt64_temper(state) >> 12) | 0x3ff0000000000000ULL;
    double in_one_two;
    std::memcpy(&in_one_two, &bits, sizeof in_one_two);
    return in_one_two - 1.0;
}

#endif
