#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Random.h"
#include "sim/Bot.h"

namespace cw {

class TileManager;

// A reasonable player, kept for comparison with the expert: it explores towards tiles it has not
// stood on, takes the treasure when the ghost cannot reach it and carries it
// home, and steps around the traps it has seen. Each turn it picks where the
// turn will end, out of the reach of the ghost it can see, as near a goal as
// that allows. It knows only what the screen shows: drawn walls, shown traps,
// the ghost once visible, the treasure once visible.
class NoviceBot final : public Bot {
 public:
  explicit NoviceBot(std::uint64_t seed) : random_(seed ^ 0x9e3779b97f4a7c15ULL) {}

  std::optional<InputEvent> Decide(const SceneController& scene) override;

 private:
  Random random_;            // its own: the game's draws must not depend on the bot thinking
  std::vector<int> visits_;  // decisions taken on each tile: wandering prefers the least visited
  std::vector<bool> seenTraps_;
  std::vector<int> webStays_;  // decisions taken standing in each web: one it keeps walking into is a wall
  // Turn starts seen, by hero tile and ghost tile: a dance with the ghost that
  // repeats is broken by ending the next turn somewhere else at random.
  std::map<std::pair<int, int>, int> turnStarts_;
  int detour_ = -1;        // the tile this turn ends on instead, while it breaks a dance
  bool headlong_ = false;  // this turn ignores the ghost: waiting has not moved it for many turns
  int homeWaits_ = 0;      // turns waited at home in a row: the ghost may not move for it

  // Room for the plans of one decision, kept so that thinking allocates nothing.
  std::vector<const TileManager*> tiles_;
  std::vector<int> exits_;  // four a tile: the neighbour a step reaches, -1 where a known wall or the edge is
  std::vector<std::uint8_t> goals_;
  std::vector<std::uint8_t> open_;  // enterable in the plan being made
  std::vector<int> queue_;
  std::vector<int> toGoal_;
  std::vector<int> fromHere_;
  std::vector<int> first_;
};

}  // namespace cw
