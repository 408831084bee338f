#include "online/LeaderboardManager.h"

#include "platform/Ui.h"

namespace cw {

LeaderboardManager* LeaderboardManager::Instance() { return Engine::CurrentInstance<LeaderboardManager>(); }

void LeaderboardManager::Awake() { GetEngine().SetInstance(this); }

void LeaderboardManager::AddScore(const std::string& position, const std::string& displayName,
                                  const std::string& statValue) {
  // Rows are never cleared during the level scene: when every one is used, the rest are not shown.
  if (index < 0 || static_cast<std::size_t>(index) >= leaderboardEntry.size()) return;
  const LeaderboardEntry& entry = leaderboardEntry[static_cast<std::size_t>(index)];
  SetShown(entry.row, true);
  SetText(entry.rankText, position);
  SetText(entry.nameText, displayName);
  SetText(entry.scoreText, statValue);
  ++index;
}

}  // namespace cw
