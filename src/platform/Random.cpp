/*
 * Draws a repeatable sequence from one 64-bit state, which NextU32 advances and the other draws
 * build on. Changing how many draws a call takes therefore shifts every later result for the same
 * seed.
 */
#include "platform/Random.h"

namespace cw {

void Random::Seed(std::uint64_t seed) {
  seed_ = seed;
  draws_ = 0;
  state_ = 0;
  // The increment must be odd for the full period. The shift loses the seed's top bit, which the
  // XOR below brings back in.
  inc_ = (seed << 1U) | 1U;
  NextU32();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  NextU32();
  draws_ = 0;
}

std::uint32_t Random::NextU32() {
  ++draws_;
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
  return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
}

int Random::Range(int minInclusive, int maxInclusive) {
  // No draw is spent here, so the sequence stays where it was.
  if (maxInclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxInclusive) - minInclusive) + 1U;
  if (span > 0xFFFFFFFFULL) return static_cast<int>(NextU32());  // the whole int range
  const auto range = static_cast<std::uint32_t>(span);
  // Lemire's multiply-and-reject: unbiased, and one draw almost always.
  std::uint64_t product = static_cast<std::uint64_t>(NextU32()) * range;
  auto low = static_cast<std::uint32_t>(product);
  if (low < range) {
    // This is 2^32 mod range: for 6 it is 4, so low words 0 to 3 are redrawn.
    const std::uint32_t threshold = (0U - range) % range;
    while (low < threshold) {
      product = static_cast<std::uint64_t>(NextU32()) * range;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(product >> 32U));
}

double Random::Value01() { return static_cast<double>(NextU32()) / 4294967296.0; }

}  // namespace cw
