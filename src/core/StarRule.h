#pragma once

#include "core/GameTypes.h"

namespace cw {

// Stars of a won run: Easy allows no death for three stars and one for two;
// Medium and Hard one death for three and two for two; the tutorial always
// earns three; a win never earns fewer than one.
inline int StarsForWin(int levelID, GameMode mode, int deathCounter) {
  const int allowance = (mode == GameMode::Medium || mode == GameMode::Hard) ? 1 : 0;
  if (levelID == 0 || deathCounter <= allowance) return 3;
  if (deathCounter == allowance + 1) return 2;
  return 1;
}

}  // namespace cw
