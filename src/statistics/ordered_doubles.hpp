#ifndef BANDCORE_KS_ORDERED_DOUBLES_HPP
#define BANDCORE_KS_ORDERED_DOUBLES_HPP

#include <cstdint>
#include <cstring>

namespace bandcore::detail {

// The doubles from -infinity to +infinity in order, as unsigned integers, so that bisection
// over them ends on adjacent doubles.
inline std::uint64_t ordered(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

inline double from_ordered(std::uint64_t key) {
    const std::uint64_t bits = (key >> 63) ? key & ~(std::uint64_t{1} << 63) : ~key;
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

}  // namespace bandcore::detail

#endif
