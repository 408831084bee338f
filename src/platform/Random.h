#pragma once

#include <cstdint>

namespace cw {

// The one shared generator of the game: PCG32, so the same seed gives the
// same draws on every platform and compiler (std distributions do not).
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }

  void Seed(std::uint64_t seed);
  std::uint64_t SeedValue() const { return seed_; }

  std::uint32_t NextU32();
  // Uniform integer in [minInclusive, maxInclusive]; a reversed range yields minInclusive.
  int Range(int minInclusive, int maxInclusive);
  // Uniform in [0, 1).
  double Value01();

  std::uint64_t Draws() const { return draws_; }

 private:
  std::uint64_t state_ = 0;
  std::uint64_t inc_ = 0;
  std::uint64_t seed_ = 0;
  std::uint64_t draws_ = 0;
};

}  // namespace cw
