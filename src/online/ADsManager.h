#pragma once

#include "platform/Engine.h"

namespace cw {

// Rewarded videos and interstitials. Until the advertising layer exists no
// video is ever loaded.
class ADsManager final : public Behaviour {
 public:
  enum class RewardType { energy, coins, resurrect, bonusCoins };  // NOLINT: the stored names

  static ADsManager* Instance();
  void Awake() override;

  // No video without an instance.
  static bool RewardedVideoLoaded(RewardType type);
  bool IsLoaded(RewardType type) const;
};

}  // namespace cw
