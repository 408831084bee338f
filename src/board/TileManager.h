#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Engine.h"
#include "turns/WallManager.h"

namespace cw {

class PlayerManager;
class SceneController;

// The highlight and lit-path pictures of a tile template, shared by its tiles.
// Lit-path pictures: C the centre, L T R B the sides; tileEmpty is fully lit.
struct TilePictureSet {
  Asset greenTile, redTile, greyTile, clairvoyanceTile;
  Asset tileC, tileL, tileT, tileR, tileB, tileCL, tileCT, tileCR, tileCB, tileCLT, tileCTR, tileCRB, tileCBL, tileCLR,
      tileCTB, tileCLTR, tileCTRB, tileCRBL, tileCBLT, tileEmpty;
};

// One cell of the dungeon: a unit square of floor at world (x, 0, z) with its
// four wall sides (shared with the neighbours), its marks, what lies on it,
// its tap target and the pictures of how much of it has been seen.
class TileManager final : public Behaviour {
 public:
  int z = 0;  // row
  int x = 0;  // column
  bool visited = false;

  // A set flag means the side is closed; the piece is shared with the neighbour.
  bool top = true, bot = true, right = true, left = true;
  Ref<WallManager> topWall, botWall, rightWall, leftWall;

  Ref<Node> canvas;     // the on-board interface layer holding the tap target
  Ref<Node> button;     // the tap target; its picture is the highlight
  Ref<Node> lightTile;  // the lit-path picture
  Ref<Node> fogPiece;   // the dark over the tile until its centre is seen, soft towards seen neighbours

  int isStartPlayerTile = -1;
  bool isStartGhostTile = false;
  bool isCurrentGhostTile = false;
  int isCurrentPlayerTile = -1;
  bool isCurrentTreasureTile = false;
  bool isClairvoyanceUsed = false;
  bool isExplored = false;
  // What is seen of the tile, beside its other marks: the bot reads these of every tile at each decision.
  bool centerVisited = false, leftVisited = false, topVisited = false, rightVisited = false, bottomVisited = false;

  bool isTrap = false;  // kept equal to web || poison darts || pikes || portal by whoever sets those
  bool visibleTrap = false;
  bool isWebTrap = false;
  Ref<Node> web, fireParticles;
  bool isPoisonDartsTrap = false;
  Ref<Node> poison;
  bool isPikeTrap = false;
  Ref<Node> pikes;
  bool isPortalTrap = false;
  Ref<Node> portal;

  bool isBonus = false;
  bool isHealPotion = false, isTorch = false, isAntidote = false, isNullMagicScroll = false, isTileWithCoins = false;
  Ref<Node> potion, torch, antidote, scroll, coins;

  const TilePictureSet* pictures = nullptr;
  // The tutorial's tap marker: built on the one tile that shows it.
  Ref<Node> tapImage;
  const Template* tapImageTemplate = nullptr;
  Node* TapImage();
  // Decor models, hidden until the tile is first entered: kept as templates
  // and built only for the one that is shown.
  const std::vector<Template>* objectsOnTile = nullptr;
  Ref<Node> shownDecor;
  Ref<Node> treasureOnTile;

  int currentIndex = 0;  // the active hero's index, cached at a tap
  Ref<PlayerManager> currentPlayer;
  glm::vec3 targetPosition{0.0F};

  Ref<WallManager> currentWall;
  int currentTorchIndex = 0;

  TraceCell Cell() const { return {z, x}; }
  // The floor's centre, where pawns, the ghost and markers stand.
  glm::vec3 Center() const { return {static_cast<float>(x) - 0.5F, 0.0F, static_cast<float>(z) + 0.5F}; }

  // --- Taps and movement ---
  void OnClick();
  bool CheckWall(TileManager& tile);
  // A wall the hero has seen between its tile and `tile`: no step is taken through it, offered or not.
  bool KnownWallTo(const TileManager& tile) const;
  Routine MovePlayer(bool skipWalk);
  Routine HitTheWall();
  Routine MovePlayerToTile(glm::vec3 toPosition, float speed);
  glm::vec3 GetHalfWayPosition();
  void StopWalkAnimation();
  void ActivateGhostIfNeeded();
  void ActivateObjectOnTile();
  void TeleportPlayer(bool skipWalk);
  void SetBonusActive(bool value);

  // --- What lies on the tile ---
  Routine MoveToTileWithGhost(bool skipWalk);
  Routine MoveToTileWithPikeTrap(bool skipWalk);
  Routine MoveToTileWithPortalTrap(bool skipWalk);
  Routine MoveToTileWithWebTrap(bool skipWalk);
  Routine MoveToTileWithTreasure(bool skipWalk);
  Routine MoveToTileWithPoisonTrap(bool skipWalk);
  Routine MoveToTileWithBonus(bool skipWalk);
  void StepIntoGhostTile();
  void StepIntoPikeTrap();
  Routine TakeDamageFromPikes();
  void StepInTheWeb();
  void StuckInTheWeb();
  Routine FireUpWeb();
  void ShowPoisonTrap();
  void GetPoisoned();
  void StepIntoPortal();
  Routine ClosePortal();

  // --- Pickups, items and abilities ---
  void AddBonusToUI(const Ref<Node>& bonusImage, const Ref<Node>& bonusText);
  void UseTorch(bool skipWalk);
  void UseAntidote();
  void RemovePoison();
  void UseClairvoyance();
  void UseKnightAbility();
  void UseThiefAbility();
  void UseCommonAbility();

  // --- Lighting ---
  void LightupAdjancedTiles(TileManager& tile, bool value);
  void LightupThisTile(bool value);
  void ChangeLightning();
  void RefreshFog();

 private:
  // The turn engine and the hero a tile's step acts on.
  struct StepActors {
    Ref<SceneController> scene;
    Ref<PlayerManager> hero;
    explicit operator bool() const { return scene && hero; }
  };
  // Awaited first in a step routine: its actors, to which it is tied from
  // then on: it ends, never to resume, once either is destroyed.
  struct ActorsAwaiter {
    StepActors actors;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle handle) const;
    StepActors await_resume() const { return actors; }
  };
  ActorsAwaiter Actors() const;

  bool HeroAt(glm::vec3 point) const;
  // Waits, a frame at a time, until the hero stands exactly at `point`, then `pause` seconds more.
  struct HeroArrival {
    const TileManager* tile;
    glm::vec3 point;
    bool operator()() const { return tile->HeroAt(point); }
  };
  ConditionAwaiter<HeroArrival> HeroReaches(glm::vec3 point, std::optional<double> pause = std::nullopt) {
    return WaitUntil(HeroArrival{this, point}, pause);
  }
  // The hero walks half of what is left of its way to `targetPosition` and
  // stands there `pause` seconds: how a step onto a tile with something on it begins.
  ConditionAwaiter<HeroArrival> WalkPartWay(std::optional<double> pause = std::nullopt) {
    return HeroReaches(GetHalfWayPosition(), pause);
  }
  // The hero walks the rest of the way to `targetPosition` and stands there `pause` seconds.
  ConditionAwaiter<HeroArrival> WalkOn(std::optional<double> pause = std::nullopt);
  // Ends a trap's step: the treasure on the tile, or the state check.
  void Finish();

 public:
  Ref<SceneController> sceneController;  // the turn engine, found on first use
};

// The square board: [row][column], row = z, column = x. Entries turn null
// when their tile is destroyed. Copies share their cells, as the generator and
// the turn engine hold the same board.
class TileGrid {
 public:
  void Allocate(int size);
  int Size() const { return size_; }
  bool Inside(int row, int column) const { return row >= 0 && row < size_ && column >= 0 && column < size_; }
  TileManager* At(int row, int column) const { return Inside(row, column) ? data_[Index(row, column)].Get() : nullptr; }
  TileManager& operator()(int row, int column) const { return *data_[Index(row, column)].Get(); }
  void Set(int row, int column, TileManager* tile) { data_[Index(row, column)] = tile; }
  // For loops that destroy no tile (carving, the bot reading the board): skips the liveness test.
  TileManager& Cell(int row, int column) const { return *data_[Index(row, column)].Unchecked(); }

 private:
  std::size_t Index(int row, int column) const { return static_cast<std::size_t>(row * size_ + column); }
  int size_ = 0;
  std::shared_ptr<std::vector<Ref<TileManager>>> cells_ = std::make_shared<std::vector<Ref<TileManager>>>();
  Ref<TileManager>* data_ = nullptr;  // the shared cells, which never move once allocated
};

// Draws the fog and lit pictures of every tile again, as ChangeLightning does for one: for a
// window that takes over a run played drawn by nothing.
void RelightBoard(const TileGrid& tiles);

}  // namespace cw
