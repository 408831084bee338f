#include "sim/Bot.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "board/PlayerManager.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

bool Offered(const TileManager& t) {
  const Node* b = t.button.Get();
  return b != nullptr && b->ActiveInHierarchy();
}

bool KnownWall(bool closed, const Ref<WallManager>& piece) { return closed && piece && piece->GetNode().ActiveSelf(); }

// Dangers a player can see on a tile.
bool Dangerous(const TileManager& t, bool ghostVisible) {
  return (t.isTrap && t.visibleTrap) || (t.isCurrentGhostTile && ghostVisible);
}

}  // namespace

std::optional<InputEvent> Bot::Decide(const SceneController& scene) {
  if (IsShown(scene.weaponIsUselessInfoPanel)) {
    const Node* close = scene.weaponIsUselessInfoPanel->FindChild("Close");
    if (close != nullptr && close->GetUi() != nullptr && close->GetUi()->interactable) {
      return PressButton{"closeInfoPanel"};
    }
    return std::nullopt;  // the hint's close button unlocks after a second
  }
  const TileGrid& grid = scene.tilesMatrix;
  const int n = grid.Size();
  if (n == 0) return std::nullopt;

  if (scene.currentState == GameState::SetPlayersStartPoint) {
    const int z = random_.Range(0, n - 1);
    const int x = random_.Range(0, n - 1);
    return TapCell{z, x};
  }

  PlayerManager* hero = scene.ActivePlayer();
  if (hero == nullptr || hero->isDead || hero->CurrentTile() == nullptr) return std::nullopt;
  const TileManager& here = *hero->CurrentTile();

  if (scene.currentState == GameState::UseAbility) {
    // Look far away, where the treasure is likely to be.
    const TileManager* best = nullptr;
    int bestDistance = -1;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const TileManager* t = grid.At(i, j);
        if (t == nullptr || !Offered(*t)) continue;
        // Unexplored tiles first, far ones before near ones; an explored one only if nothing else is offered.
        const int d = std::abs(t->z - here.z) + std::abs(t->x - here.x) + (t->isExplored ? 0 : 1000);
        if (d > bestDistance) {
          bestDistance = d;
          best = t;
        }
      }
    }
    if (best != nullptr) return TapCell{best->z, best->x};
    return std::nullopt;
  }

  if (scene.currentState != GameState::PlayersTurn || hero->isMoving || hero->StepsLeft() <= 0) return std::nullopt;

  if (visits_.size() != static_cast<std::size_t>(n * n)) {
    visits_.assign(static_cast<std::size_t>(n * n), 0);
    seenTraps_.assign(static_cast<std::size_t>(n * n), false);
  }
  visits_[static_cast<std::size_t>(here.z * n + here.x)] += 1;
  // A trap once seen stays in mind: the thief's sensing shows traps only for a moment.
  for (int i = 0; i < n * n; ++i) {
    const TileManager* t = grid.At(i / n, i % n);
    if (t == nullptr) continue;
    auto seen = seenTraps_[static_cast<std::size_t>(i)];
    seenTraps_[static_cast<std::size_t>(i)] = t->isTrap && (seen || t->visibleTrap);
  }
  // Where the awake ghost it can see is (it flies diagonally, through walls).
  const TileManager* ghostAt = nullptr;
  if (scene.ghostManager != nullptr && scene.ghostManager->isGhostActive && scene.ghostManager->isGhostVisible) {
    ghostAt = scene.ghostManager->CurrentTile();
  }
  auto ghostDistance = [&](const TileManager& t) {
    return ghostAt == nullptr ? 1 << 20 : std::max(std::abs(t.z - ghostAt->z), std::abs(t.x - ghostAt->x));
  };
  // Where the ghost could strike next: farther off while the treasure is carried.
  const int reach = hero->haveTreasure ? 2 : 1;
  auto nearGhost = [&](const TileManager& t) { return ghostDistance(t) <= reach; };
  auto dangerous = [&](const TileManager& t, bool ghostSeen) {
    return seenTraps_[static_cast<std::size_t>(t.z * n + t.x)] || Dangerous(t, ghostSeen) || nearGhost(t);
  };
  const GhostManager* ghost = scene.ghostManager;
  const bool ghostVisible = ghost != nullptr && ghost->isGhostVisible;
  // The treasure is a goal once it is seen and the ghost is far enough from it:
  // the pick-up takes the whole turn and a carrier, left at 4, dies of one catch.
  bool treasureSeen = false;
  if (IsShown(scene.treasure) && !hero->haveTreasure) {
    for (int i = 0; i < n * n && !treasureSeen; ++i) {
      const TileManager* t = grid.At(i / n, i % n);
      treasureSeen = t != nullptr && t->isCurrentTreasureTile && !t->isCurrentGhostTile && ghostDistance(*t) >= 3;
    }
  }

  // Breadth-first over what is known to be passable: first around every danger
  // it can see, then, if that finds nothing, through seen traps (never the ghost).
  auto index = [n](int z, int x) { return z * n + x; };
  auto search = [&](bool throughTraps, bool knownOnly = false) -> int {
    std::vector<int> seen(static_cast<std::size_t>(n * n), 0);
    std::vector<int> first(static_cast<std::size_t>(n * n), -1);
    std::deque<int> frontier;
    const int start = index(here.z, here.x);
    seen[static_cast<std::size_t>(start)] = 1;
    frontier.push_back(start);
    while (!frontier.empty()) {
      const int at = frontier.front();
      frontier.pop_front();
      const TileManager& t = grid(at / n, at % n);
      const bool isGoal = hero->haveTreasure ? t.isStartPlayerTile == hero->playerIndex
                                             : (treasureSeen ? t.isCurrentTreasureTile && !t.isCurrentGhostTile
                                                             : !t.centerVisited && !t.isExplored);
      if (at != start && isGoal) return first[static_cast<std::size_t>(at)];
      const struct {
        int z, x;
        bool blocked;
      } next[] = {{t.z + 1, t.x, KnownWall(t.top, t.topWall)},
                  {t.z - 1, t.x, KnownWall(t.bot, t.botWall)},
                  {t.z, t.x + 1, KnownWall(t.right, t.rightWall)},
                  {t.z, t.x - 1, KnownWall(t.left, t.leftWall)}};
      for (const auto& s : next) {
        if (s.blocked || !grid.Inside(s.z, s.x)) continue;
        const int to = index(s.z, s.x);
        if (seen[static_cast<std::size_t>(to)] != 0) continue;
        const TileManager& neighbour = grid(s.z, s.x);
        const bool ghostThere = neighbour.isCurrentGhostTile && ghostVisible;
        if (ghostThere || (!throughTraps && dangerous(neighbour, ghostVisible))) continue;
        if (knownOnly && !neighbour.centerVisited) continue;
        seen[static_cast<std::size_t>(to)] = 1;
        first[static_cast<std::size_t>(to)] = at == start ? to : first[static_cast<std::size_t>(at)];
        frontier.push_back(to);
      }
    }
    return -1;
  };
  // With the treasure it goes home the way it came: a trap on an unknown tile would end the run.
  int step = hero->haveTreasure ? search(false, true) : -1;
  if (step < 0) step = search(false);
  if (step < 0) step = search(true);
  if (step >= 0) {
    const TileManager* t = grid.At(step / n, step % n);
    if (t != nullptr && Offered(*t)) return TapCell{t->z, t->x};
  }
  // Nothing to aim for: any offered step that is not a seen danger, else any at all.
  std::vector<const TileManager*> safe;
  std::vector<const TileManager*> any;
  const int around[4][2] = {{here.z + 1, here.x}, {here.z - 1, here.x}, {here.z, here.x + 1}, {here.z, here.x - 1}};
  for (const auto& [z, x] : around) {
    const TileManager* t = grid.At(z, x);
    if (t == nullptr || !Offered(*t)) continue;
    any.push_back(t);
    if (!dangerous(*t, ghostVisible)) safe.push_back(t);
  }
  auto& pool = safe.empty() ? any : safe;
  if (!pool.empty()) {
    // Wander where it has been least, so that it cannot pace between two tiles for ever.
    int fewest = 1 << 30;
    for (const TileManager* t : pool) fewest = std::min(fewest, visits_[static_cast<std::size_t>(t->z * n + t->x)]);
    std::erase_if(pool,
                  [&](const TileManager* t) { return visits_[static_cast<std::size_t>(t->z * n + t->x)] > fewest; });
    const TileManager* t = pool[static_cast<std::size_t>(random_.Range(0, static_cast<int>(pool.size()) - 1))];
    return TapCell{t->z, t->x};
  }
  if (IsShown(scene.skipButton)) return PressButton{"skip"};
  return std::nullopt;
}

}  // namespace cw
