#pragma once

#include <string>
#include <vector>

#include "platform/Engine.h"

namespace cw {

// One row of the end screen's leaderboard list.
struct LeaderboardEntry {
  Ref<Node> row, rankText, nameText, scoreText;
};

// The end screen's list of the leaderboard around the player, filled in the order the rows arrive.
class LeaderboardManager final : public Behaviour {
 public:
  // The latest one created.
  static LeaderboardManager* Instance();
  void Awake() override;

  void AddScore(const std::string& position, const std::string& displayName, const std::string& statValue);

  std::vector<LeaderboardEntry> leaderboardEntry;
  Ref<Node> activityIndicator;
  int index = 0;
};

}  // namespace cw
