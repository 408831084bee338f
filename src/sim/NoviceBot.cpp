#include "sim/NoviceBot.h"

#include <algorithm>
#include <cstdlib>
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

bool KnownWall(bool closed, const Ref<WallManager>& piece) {
  if (!closed) return false;
  const WallManager* wall = piece.Get();
  return wall != nullptr && wall->GetNode().ActiveSelf();
}

}  // namespace

std::optional<InputEvent> NoviceBot::Decide(const SceneController& scene) {
  if (HintHoldsTheTurn(scene)) return CloseTopHint(scene);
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
    // Nothing left to cast on: the spell is declined. Otherwise the highlight comes a frame later.
    if (!scene.AnyTileForClairvoyance() && IsShown(scene.skipButton) && scene.isSkipButtonInteractable) {
      return PressButton{"skip"};
    }
    return std::nullopt;
  }

  if (scene.currentState != GameState::PlayersTurn || hero->isMoving || hero->StepsLeft() <= 0) return std::nullopt;

  const auto cell = [n](const TileManager& t) { return static_cast<std::size_t>(t.z * n + t.x); };
  if (visits_.size() != static_cast<std::size_t>(n * n)) {
    visits_.assign(static_cast<std::size_t>(n * n), 0);
    seenTraps_.assign(static_cast<std::size_t>(n * n), false);
    webStays_.assign(static_cast<std::size_t>(n * n), 0);
  }
  visits_[cell(here)] += 1;
  if (here.isWebTrap) webStays_[cell(here)] += 1;
  const auto cells = static_cast<std::size_t>(n * n);
  tiles_.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) tiles_[i] = grid.At(static_cast<int>(i) / n, static_cast<int>(i) % n);
  // A trap once seen stays in mind: the thief's sensing shows traps only for a moment.
  for (int i = 0; i < n * n; ++i) {
    const TileManager* t = tiles_[static_cast<std::size_t>(i)];
    if (t == nullptr) continue;
    auto seen = seenTraps_[static_cast<std::size_t>(i)];
    seenTraps_[static_cast<std::size_t>(i)] = t->isTrap && (seen || t->visibleTrap);
  }
  const GhostManager* ghost = scene.ghostManager;
  const bool ghostVisible = ghost != nullptr && ghost->isGhostVisible;
  // Where the awake ghost it can see is (it flies diagonally, through walls), and how far it flies in a turn.
  const TileManager* ghostAt = nullptr;
  if (ghost != nullptr && ghost->isGhostActive && ghostVisible) ghostAt = ghost->CurrentTile();
  const int ghostSpeed = ghost != nullptr ? std::max(1, ghost->ghostSpeed) : 1;
  auto ghostDistance = [&](const TileManager& t) {
    return ghostAt == nullptr ? 1 << 20 : std::max(std::abs(t.z - ghostAt->z), std::abs(t.x - ghostAt->x));
  };
  // The ghost acts only once the turn is over: only where the turn ends must lie out of its reach
  // (one tile farther while the treasure is carried, as a carrier left at 4 dies of one catch).
  const int reach = ghostSpeed + (hero->haveTreasure ? 1 : 0);
  // A turn that starts as several before did is part of a dance with the ghost:
  // it ends on another safe tile, drawn at random. When even that has not moved
  // things on (a ghost camped by home in a dead end), the hero goes headlong.
  const int stepsLeft = hero->StepsLeft();
  if (stepsLeft == hero->movementRateAtTheStartOfTurn) {
    const int ghostCell = ghostAt != nullptr ? static_cast<int>(cell(*ghostAt)) : -1;
    const int seen = ++turnStarts_[{static_cast<int>(cell(here)), ghostCell}];
    detour_ = seen > 3 ? -2 : -1;
    headlong_ = seen > 6;
  }
  auto endSafe = [&](const TileManager& t) { return headlong_ || ghostDistance(t) > reach; };
  // The treasure is a goal once seen and out of the ghost's reach, for the pick-up ends the turn on it.
  // Until then its tile is stepped around: stepping on it is taking it.
  const bool treasureShown = IsShown(scene.treasure) && !hero->haveTreasure;
  bool treasureSafe = false;
  if (treasureShown) {
    for (int i = 0; i < n * n && !treasureSafe; ++i) {
      const TileManager* t = tiles_[static_cast<std::size_t>(i)];
      treasureSafe = t != nullptr && t->isCurrentTreasureTile && !t->isCurrentGhostTile && endSafe(*t);
    }
  }
  auto knownWeb = [&](const TileManager& t) { return webStays_[cell(t)] >= 2; };  // it keeps walking into it
  auto seenTrap = [&](const TileManager& t) { return seenTraps_[cell(t)] || (t.isTrap && t.visibleTrap); };
  auto isGoal = [&](const TileManager& t) {
    if (hero->haveTreasure) return t.isStartPlayerTile == hero->playerIndex;
    if (treasureSafe) return t.isCurrentTreasureTile && !t.isCurrentGhostTile;
    // Tiles seen only by clairvoyance count as unexplored: the sleeping ghost wakes only when the hero comes near.
    return visits_[cell(t)] == 0 && (t.isClairvoyanceUsed || (!t.centerVisited && !t.isExplored)) &&
           !(treasureShown && t.isCurrentTreasureTile);
  };
  auto enterable = [&](const TileManager& t, bool throughTraps, bool knownOnly) {
    if (t.isCurrentGhostTile && ghostVisible && !headlong_) return false;
    if (treasureShown && t.isCurrentTreasureTile && !treasureSafe) return false;
    if (!throughTraps && (seenTrap(t) || knownWeb(t))) return false;
    return !knownOnly || t.centerVisited || isGoal(t);
  };

  // The board as the plans read it, worked out once: nothing changes while the bot thinks.
  // Each tile's ways out, in the order top, bottom, right, left; a known wall closes both of its sides.
  exits_.assign(cells * 4, -1);
  goals_.assign(cells, 0);
  for (std::size_t i = 0; i < cells; ++i) {
    const TileManager* t = tiles_[i];
    if (t == nullptr) continue;
    const struct {
      int z, x;
      bool blocked;
    } next[] = {{t->z + 1, t->x, KnownWall(t->top, t->topWall)},
                {t->z - 1, t->x, KnownWall(t->bot, t->botWall)},
                {t->z, t->x + 1, KnownWall(t->right, t->rightWall)},
                {t->z, t->x - 1, KnownWall(t->left, t->leftWall)}};
    for (std::size_t k = 0; k < 4; ++k) {
      if (!next[k].blocked && grid.Inside(next[k].z, next[k].x)) exits_[i * 4 + k] = next[k].z * n + next[k].x;
    }
    goals_[i] = isGoal(*t) ? 1 : 0;
  }

  // Distances over what is known to be passable: from the goals, and from the
  // hero within the steps it has left; breadth first from the cells queued.
  constexpr int kFar = 1 << 20;
  auto spread = [&](std::vector<int>& dist, std::vector<int>* first, int limit) {
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      const int at = queue_[head];
      const int d = dist[static_cast<std::size_t>(at)];
      if (d >= limit) continue;
      for (std::size_t k = 0; k < 4; ++k) {
        const int to = exits_[static_cast<std::size_t>(at) * 4 + k];
        if (to < 0 || dist[static_cast<std::size_t>(to)] != kFar || open_[static_cast<std::size_t>(to)] == 0) continue;
        dist[static_cast<std::size_t>(to)] = d + 1;
        if (first != nullptr) {
          (*first)[static_cast<std::size_t>(to)] = d == 0 ? to : (*first)[static_cast<std::size_t>(at)];
        }
        queue_.push_back(to);
      }
    }
  };
  // The tile to end this turn on: out of the ghost's reach and nearest a goal
  // (a goal passed on the way needs no such care: the turn goes on from it).
  struct Plan {
    int first = -1;  // the step to take now; -1: stay
    bool towardGoal = false;
  };
  auto plan = [&](bool throughTraps, bool knownOnly) -> Plan {
    open_.assign(cells, 0);
    for (std::size_t i = 0; i < cells; ++i) {
      if (tiles_[i] != nullptr && enterable(*tiles_[i], throughTraps, knownOnly)) open_[i] = 1;
    }
    std::vector<int>& toGoal = toGoal_;
    toGoal.assign(cells, kFar);
    queue_.clear();
    for (std::size_t i = 0; i < cells; ++i) {
      if (tiles_[i] != nullptr && tiles_[i] != &here && goals_[i] != 0 && open_[i] != 0) {
        toGoal[i] = 0;
        queue_.push_back(static_cast<int>(i));
      }
    }
    spread(toGoal, nullptr, kFar);
    std::vector<int>& fromHere = fromHere_;
    std::vector<int>& first = first_;
    fromHere.assign(cells, kFar);
    first.assign(cells, -1);
    const int start = static_cast<int>(cell(here));
    fromHere[static_cast<std::size_t>(start)] = 0;
    queue_.assign(1, start);
    spread(fromHere, &first, stepsLeft);
    // Waiting at home is no plan while the ghost is awake: it stays put as long as every hero is home.
    const bool homeFreezes = ghostAt != nullptr && here.isStartPlayerTile == hero->playerIndex;
    auto score = [&](int i) {
      const TileManager& t = *tiles_[static_cast<std::size_t>(i)];
      const int d = fromHere[static_cast<std::size_t>(i)];
      if (i == start && homeFreezes) return std::pair{kFar, 0};
      const bool ends = d == stepsLeft || (goals_[static_cast<std::size_t>(i)] != 0 && t.isCurrentTreasureTile);
      if (d == kFar || (ends && !endSafe(t)) || (!ends && !endSafe(t) && toGoal[static_cast<std::size_t>(i)] != 0)) {
        return std::pair{kFar, 0};
      }
      return std::pair{toGoal[static_cast<std::size_t>(i)], d};
    };
    int best = -1;
    std::pair<int, int> bestScore{kFar, 0};
    for (int i = 0; i < n * n; ++i) {
      const std::pair<int, int> s = score(i);
      if (best < 0 || s < bestScore) {
        best = i;
        bestScore = s;
      }
    }
    if (best < 0 || bestScore.first == kFar) return {};
    if (detour_ == -2) {
      std::vector<int> elsewhere;
      for (int i = 0; i < n * n; ++i) {
        const TileManager& t = *tiles_[static_cast<std::size_t>(i)];
        if (i != start && fromHere[static_cast<std::size_t>(i)] <= stepsLeft && endSafe(t)) elsewhere.push_back(i);
      }
      detour_ = elsewhere.empty()
                    ? -1
                    : elsewhere[static_cast<std::size_t>(random_.Range(0, static_cast<int>(elsewhere.size()) - 1))];
    }
    if (detour_ >= 0 && detour_ != start && fromHere[static_cast<std::size_t>(detour_)] != kFar) {
      return {first[static_cast<std::size_t>(detour_)], true};
    }
    return {best == start ? -1 : first[static_cast<std::size_t>(best)], true};
  };
  // With the treasure it goes home the way it came: a trap on an unknown tile would end the run.
  Plan way = hero->haveTreasure ? plan(false, true) : Plan{};
  if (!way.towardGoal) way = plan(false, false);
  if (!way.towardGoal) way = plan(true, false);
  if (way.towardGoal) {
    if (way.first < 0 && IsShown(scene.skipButton) && endSafe(here)) {  // it waits here
      if (!scene.isSkipButtonInteractable) return std::nullopt;
      return PressButton{"skip"};
    }
    if (const TileManager* t = way.first >= 0 ? grid.At(way.first / n, way.first % n) : nullptr;
        t != nullptr && Offered(*t)) {
      return TapCell{t->z, t->x};
    }
  }

  // Nothing to aim for, or the way ends in the ghost's reach: wander where it
  // has been least, ending the turn out of reach; wait rather than walk into the ghost.
  std::vector<const TileManager*> safe;
  std::vector<const TileManager*> risky;
  std::vector<const TileManager*> intoGhost;
  const int around[4][2] = {{here.z + 1, here.x}, {here.z - 1, here.x}, {here.z, here.x + 1}, {here.z, here.x - 1}};
  for (const auto& [z, x] : around) {
    const TileManager* t = grid.At(z, x);
    if (t == nullptr || !Offered(*t)) continue;
    if (t->isCurrentGhostTile && ghostVisible) {
      intoGhost.push_back(t);
    } else if (!enterable(*t, false, false) || (stepsLeft == 1 && !endSafe(*t))) {
      risky.push_back(t);
    } else {
      safe.push_back(t);
    }
  }
  // At home the ghost may well stay put for as long as it waits: a second wait there is the last.
  const bool atHome = here.isStartPlayerTile == hero->playerIndex;
  const bool canWait = IsShown(scene.skipButton) && (!atHome || ghostAt == nullptr || homeWaits_ < 2);
  if (safe.empty() && canWait && (endSafe(here) || risky.empty())) {
    // The skip button rests a second after each press: a press then would be lost.
    if (!scene.isSkipButtonInteractable) return std::nullopt;
    homeWaits_ = atHome ? homeWaits_ + 1 : 0;
    return PressButton{"skip"};
  }
  homeWaits_ = 0;
  auto& pool = !safe.empty() ? safe : !risky.empty() ? risky : intoGhost;
  if (!pool.empty()) {
    // Wander where it has been least, so that it cannot pace between two tiles for ever.
    int fewest = 1 << 30;
    for (const TileManager* t : pool) fewest = std::min(fewest, visits_[cell(*t)]);
    std::erase_if(pool, [&](const TileManager* t) { return visits_[cell(*t)] > fewest; });
    const TileManager* t = pool[static_cast<std::size_t>(random_.Range(0, static_cast<int>(pool.size()) - 1))];
    return TapCell{t->z, t->x};
  }
  if (canWait) {
    if (!scene.isSkipButtonInteractable) return std::nullopt;
    homeWaits_ = atHome ? homeWaits_ + 1 : 0;
    return PressButton{"skip"};
  }
  return std::nullopt;
}

}  // namespace cw
