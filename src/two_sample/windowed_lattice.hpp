#ifndef BANDCORE_TWO_SAMPLE_WINDOWED_LATTICE_HPP
#define BANDCORE_TWO_SAMPLE_WINDOWED_LATTICE_HPP

#include "two_sample/lattice_band.hpp"

namespace bandcore::detail {

// The two-sample lattice at its block ends only, for few blocks and large samples: labelled
// independently, x with probability p = m / (m + n), the x among a block of t values are
// Binomial(t, p), the chain of a (the x so far) moves from block end to block end by a
// convolution with that PMF inside the band's window, and the conditioning on the total being
// m (the uniform labelling) is a division by P(Binomial(m + n, p) = m) once at the end. Each
// path that leaves the band counts with its chance of ending at m. Memory: the band's width.
// band.ends must not be empty (the blocks are listed).
LatticeProbabilities windowed_lattice_probability(const LatticeBand& band);

}  // namespace bandcore::detail

#endif
