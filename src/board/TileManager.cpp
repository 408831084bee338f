/*
 * A tap on a board cell becomes a hero's placement, step, bump or spell, and the board's
 * highlights and fog are redrawn to match. OnClick picks the action from the scene's current
 * state. In a player's turn CheckWall turns the hero and leaves the target position, wall and
 * torch number on the tapped tile, and the MovePlayer or HitTheWall coroutine then reads them.
 * MovePlayer hands the step to the routine of whatever lies on the tile, or runs the arrival
 * itself. The lighting code draws from the visited flags and the revealed wall pieces, so those
 * must be set before it is called.
 */
#include "board/TileManager.h"

#include <array>
#include <cmath>

#include "board/CameraZoomAndScroll.h"
#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "dungeon/SceneGenerationManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace GH = GameplayHelpFunctions;

namespace {
constexpr float kWalkSpeed = 2.0F;  // units per second: one step takes half a second

// With no controller the hero counts as a Warrior, so the Mage, Ranger and Thief branches below
// are not taken.
PlayerClass HeroClass() {
  const GameController* game = GameController::Instance();
  return game != nullptr ? game->currentPlayerClass : PlayerClass::Warrior;
}

int Parameter(PlayerClass c) {
  GameController* game = GameController::Instance();
  return game != nullptr ? game->GetCharacterByPlayerClass(c).SpecialAbilityParameter() : 0;
}

// Only the z angle is replaced, x and y are kept. A node without a UI element is still turned, it
// just gets no sprite.
void SetPicture(Node* node, Asset sprite, float rotation) {
  if (node == nullptr) return;
  if (UiElement* ui = node->GetUi()) ui->sprite = sprite;
  glm::vec3 e = node->LocalEuler();
  node->SetLocalEuler(glm::vec3(e.x, e.y, rotation));
}
}  // namespace

// Builds the marker on the first call and returns the same node afterwards. Without a template or
// a canvas it returns null. Code that merely hides the marker, as OnClick does, reads the tapImage
// field instead, so that no marker is built just to be hidden.
Node* TileManager::TapImage() {
  if (!tapImage && tapImageTemplate != nullptr && canvas)
    tapImage = GetEngine().Instantiate(*tapImageTemplate, *canvas);
  return tapImage.Get();
}

// Replaces the cells instead of resizing them: a grid copied before this call keeps the old cells,
// so allocate first and copy afterwards. data_ must be taken again here because it points into the
// new vector. A negative size gives an empty board, on which At returns null for any cell. With
// size 3 there are 9 cells, and row 2, column 1 is cell 7.
void TileGrid::Allocate(int size) {
  size_ = size < 0 ? 0 : size;
  cells_ = std::make_shared<std::vector<Ref<TileManager>>>(static_cast<std::size_t>(size_) *
                                                           static_cast<std::size_t>(size_));
  data_ = cells_->data();
}

// Takes a snapshot of the hero, so a routine keeps acting on the same one even if a later tap
// changes currentPlayer. The caller must have set currentPlayer before this.
TileManager::ActorsAwaiter TileManager::Actors() const {
  return {{Ref<SceneController>(SceneController::Instance()), currentPlayer}};
}

// Returning false resumes the coroutine at once, so this await costs no frame. It suspends just to
// get hold of the handle, which is then tied to the scene's node and to the hero's.
bool TileManager::ActorsAwaiter::await_suspend(Routine::Handle handle) const {
  if (const SceneController* scene = actors.scene.Get()) EndWhenDestroyed(scene->GetNode()).await_suspend(handle);
  if (const PlayerManager* hero = actors.hero.Get()) EndWhenDestroyed(hero->GetNode()).await_suspend(handle);
  return false;
}

// A missing hero counts as arrived, so a routine waiting on this does not wait forever. The limit
// is a squared distance: 1e-8 means 0.0001 units, enough for rounding, since the walk ends by
// setting the exact target.
bool TileManager::HeroAt(glm::vec3 point) const {
  const PlayerManager* hero = currentPlayer.Get();
  if (hero == nullptr) return true;
  const glm::vec3 d = hero->GetNode().Position() - point;
  return d.x * d.x + d.y * d.y + d.z * d.z < 1e-8F;
}

// The walk runs as a routine of its own; the returned awaiter merely watches the hero's position.
// From the halfway point of a one-unit step, 0.5 units remain, about a quarter of a second.
ConditionAwaiter<TileManager::HeroArrival> TileManager::WalkOn(std::optional<double> pause) {
  StartRoutine(MovePlayerToTile(targetPosition, kWalkSpeed));
  return HeroReaches(targetPosition, pause);
}

// --- Taps ---

void TileManager::OnClick() {
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  currentIndex = scene->currentActivePlayerIndex;
  currentPlayer = scene->ActivePlayer();
  if (Node* marker = tapImage.Get(); marker != nullptr && marker->ActiveSelf()) marker->SetActive(false);
  Preferences& prefs = GetEngine().Prefs();

  switch (scene->currentState) {
    case GameState::SetPlayersStartPoint: {
      // The forwarded tap goes one level deep: tile [1][1] fails this test itself and carries on
      // below. If that tile does not exist, the tap is dropped.
      if (scene->currentLevelID == 0 && !(z == 1 && x == 1)) {
        // The tutorial starts on [1][1], wherever the player taps.
        if (TileManager* start = scene->tilesMatrix.At(1, 1); start != nullptr && start != this) start->OnClick();
        return;
      }
      if (!currentPlayer) return;
      currentPlayer->playerIndex = currentIndex;
      // Set before the redraw, because ChangeLightning takes both the fog and the lit picture from
      // this flag.
      centerVisited = true;
      ChangeLightning();
      currentPlayer->SetHome(*this);
      currentPlayer->BackHome();
      if (static_cast<std::size_t>(currentIndex) < scene->playersSpot.size()) {
        if (Node* spot = scene->playersSpot[static_cast<std::size_t>(currentIndex)].Get()) {
          // The same x and z as Center(), 1.5 lower: for x = 2 and z = 3 the spot goes to (1.5,
          // -1.5, 3.5).
          spot->SetPosition(glm::vec3(static_cast<float>(x) - 0.5F, -1.5F, static_cast<float>(z) + 0.5F));
        }
      }
      GH::ShowTutorial(scene->challengeInfoPanel, "challengeInfoPanelShown", false, false);
      // True for the last hero to be placed. With two players, index 0 takes the else branch,
      // which passes the choice on to index 1, and index 1 then starts the game from here.
      if (scene->currentActivePlayerIndex + 1 == scene->playersCount) {
        if (SceneGenerationManager* generator = SceneGenerationManager::Instance()) {
          // Three outcomes: the first or the whole tutorial done passes true, none of the three
          // keys passes false, and the second key alone creates no ghost spot here.
          if (prefs.HasKey("FirstTutorialComplete") || prefs.HasKey("CompleteTutorial")) {
            generator->CreateGhostSpot(true);
          } else if (!prefs.HasKey("SecondTutorialComplete") && !prefs.HasKey("CompleteTutorial")) {
            generator->CreateGhostSpot(false);
          }
        }
        scene->CheckState();  // places the traps and pickups, sets the starting score
        SetShown(currentPlayer->backgroundIcon, false);
        scene->currentActivePlayerIndex = 0;
        // The sweep hides every tap target and resets its picture. It has to come before the first
        // hero's neighbours are lit, or it would put them out again.
        for (int i = 0; i < scene->size; ++i) {
          for (int j = 0; j < scene->size; ++j) {
            if (TileManager* t = scene->tilesMatrix.At(i, j)) {
              SetShown(t->button, false);
              SetPicture(t->button.Get(), t->pictures != nullptr ? t->pictures->greenTile : Asset(), 0.0F);
            }
          }
        }
        if (PlayerManager* first = scene->ActivePlayer(); first != nullptr && first->CurrentTile() != nullptr) {
          LightupAdjancedTiles(*first->CurrentTile(), true);
        }
        scene->SetStateText("mess_task_panel_player_turn");
        // CheckState runs twice in this branch: above, before this assignment, and again below
        // with the new state and the first hero active. Swapping these steps would make both calls
        // see the earlier state.
        scene->currentState = GameState::StartPlayersTurn;
        scene->CheckState();
      } else {
        SetShown(currentPlayer->backgroundIcon, false);
        scene->currentActivePlayerIndex += 1;
        if (PlayerManager* next = scene->ActivePlayer()) SetShown(next->backgroundIcon, true);
        scene->SetStateText("choose_start_tile");
      }
      return;
    }

    case GameState::PlayersTurn: {
      // The adjacency test comes first because KnownWallTo and CheckWall rely on it. A wall the
      // hero has already seen costs nothing, while an unseen one lets the tap through to become a
      // bump.
      if (!currentPlayer || !GH::CheckAdjancedTiles(*this) || KnownWallTo(*this)) return;
      scene->SetStateText("mess_task_panel_player_turn");
      if (currentPlayer->CurrentStep() >= currentPlayer->movementRateAtTheStartOfTurn) return;
      currentPlayer->isMoving = true;
      scene->stepCounter += '1';  // every accepted tap is a step of the run, a bump included
      const TraceCell from = currentPlayer->CurrentTile() != nullptr ? currentPlayer->CurrentTile()->Cell() : Cell();
      if (CheckWall(*this)) {
        GetEngine().Trace("bump", {{"from", from}, {"toward", Cell()}});
        StartRoutine(HitTheWall());
      } else {
        GetEngine().Trace("step", {{"from", from}, {"to", Cell()}});
        // A walked step is charged here, before the walk begins. A bump is not charged here, since
        // HitTheWall sets the step count itself.
        currentPlayer->CurrentStep(currentPlayer->CurrentStep() + 1);
        StartRoutine(MovePlayer(false));
      }
      return;
    }

    case GameState::UseAbility: {
      if (!currentPlayer || HeroClass() != PlayerClass::Mage) return;
      UseClairvoyance();
      currentPlayer->isMoving = false;
      GH::LightupAllTiles(false);
      const int uses = Parameter(PlayerClass::Mage);
      // The counter is compared after the spell has been cast. With an allowance of 3 and a
      // counter of 1 the text shows 2; when the two are equal the icon is hidden instead.
      if (currentPlayer->mageAbilityCounter == uses) {
        scene->SetStateText("mess_task_panel_wizard_ability_empty");
        SetShown(currentPlayer->clairvoyanceImage, false);
      } else {
        SetText(currentPlayer->clairvoyanceAbilityCounterText,
                std::to_string(uses - currentPlayer->mageAbilityCounter));
      }
      Invoke(scene->GetNode(), 1.0, [scene] { scene->CheckState(); });
      return;
    }

    default:
      return;
  }
}

// A closed flag alone is not enough: the piece must also be active, which is how a revealed wall
// is told from one still to be discovered. Each side compares a single coordinate, so the answer
// is meaningful just for tiles next to the hero's.
bool TileManager::KnownWallTo(const TileManager& tile) const {
  const SceneController* scene = SceneController::Instance();
  const PlayerManager* hero = scene != nullptr ? scene->ActivePlayer() : nullptr;
  const TileManager* p = hero != nullptr ? hero->CurrentTile() : nullptr;
  if (p == nullptr) return false;
  auto known = [](bool closed, const Ref<WallManager>& piece) {
    return closed && piece && piece->GetNode().ActiveSelf();
  };
  return (tile.z == p->z + 1 && known(p->top, p->topWall)) || (tile.z == p->z - 1 && known(p->bot, p->botWall)) ||
         (tile.x == p->x + 1 && known(p->right, p->rightWall)) || (tile.x == p->x - 1 && known(p->left, p->leftWall));
}

// This is more than a query: it turns the hero, marks sides as lit, may reveal a wall, and stores
// the target position on the tapped tile. It returns true for a bump and false otherwise. Call it
// once per accepted tap, after the adjacency check, since the rows below compare one coordinate
// each.
bool TileManager::CheckWall(TileManager& tile) {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = scene != nullptr ? scene->ActivePlayer() : nullptr;
  TileManager* p = hero != nullptr ? hero->CurrentTile() : nullptr;
  if (p == nullptr) return false;
  struct Side {
    bool matches;
    bool closed;
    WallManager* piece;
    bool* litHere;
    bool* litThere;
    float face;
    int torch;
    glm::vec3 step;
  };
  // A wall piece is shared by two tiles, and the torch number depends on the side the hero comes
  // from. For the wall between z = 2 and z = 3 it is 1 from row 2, where the wall is the top, and
  // 2 from row 3, where it is the bottom. The angle turns the hero towards the step.
  const Side sides[] = {
      {tile.z == p->z + 1, p->top, p->topWall.Get(), &p->topVisited, &tile.bottomVisited, 0.0F, 1, {0, 0, 1}},
      {tile.z == p->z - 1, p->bot, p->botWall.Get(), &p->bottomVisited, &tile.topVisited, 180.0F, 2, {0, 0, -1}},
      {tile.x == p->x + 1, p->right, p->rightWall.Get(), &p->rightVisited, &tile.leftVisited, 90.0F, 1, {1, 0, 0}},
      {tile.x == p->x - 1, p->left, p->leftWall.Get(), &p->leftVisited, &tile.rightVisited, 270.0F, 2, {-1, 0, 0}},
  };
  Node& heroNode = hero->GetNode();
  for (const Side& side : sides) {
    if (!side.matches) continue;
    const bool drawn = side.piece != nullptr && side.piece->GetNode().ActiveSelf();
    // A closed side with no piece is still a bump. currentWall is then null, which HitTheWall
    // tests for before lighting a torch or raising dust.
    if (side.closed && !drawn) {
      // A wall not yet seen: the step is a bump that reveals it.
      if (side.piece != nullptr) {
        side.piece->GetNode().SetActive(true);
        side.piece->isActive = true;
      }
      tile.currentTorchIndex = side.torch;
      tile.currentWall = side.piece;
      *side.litHere = true;
      heroNode.SetLocalEuler(glm::vec3(0.0F, side.face, 0.0F));
      // The target of a bump is the hero's own position, so HitTheWall's SetPosition leaves it
      // where it stands. Just the hero's tile gets its side lit, since nothing beyond the wall has
      // been seen.
      tile.targetPosition = heroNode.Position();
      p->ChangeLightning();
      return true;
    }
    if (!side.closed) {
      *side.litHere = true;
      p->ChangeLightning();
      *side.litThere = true;
      heroNode.SetLocalEuler(glm::vec3(0.0F, side.face, 0.0F));
      // One unit from where the hero stands, which is the next tile's centre provided the hero is
      // at its own. From (0.5, 0, 1.5) on tile x = 1, z = 1, a step to the top gives (0.5, 0,
      // 2.5), the centre of x = 1, z = 2.
      tile.targetPosition = heroNode.Position() + side.step;
      return false;
    }
    return false;  // a known wall: the highlight never offers this tile
  }
  return false;
}

// --- Movement ---

Routine TileManager::MovePlayer(bool skipWalk) {
  SceneController* const found = SceneController::Instance();
  if (found == nullptr || found->ActivePlayer() == nullptr) co_return;
  currentPlayer = found->ActivePlayer();
  // From here on the routine ends if the scene or the hero is destroyed, so both can be used after
  // every wait without a null test. The references below point into this local, which lives as
  // long as the coroutine.
  const StepActors a = co_await Actors();
  const Ref<SceneController>& scene = a.scene;
  // A hero thrown here by a portal never stepped in: it stands at the centre.
  if (skipWalk) targetPosition = Center();
  if (!skipWalk) {
    AudioManager::PlayPlayerMove(true);
    // Traps shown from the tile being left are hidden again, except on explored tiles. A hero
    // landing from a portal skips this along with the walking sound.
    for (const Ref<TileManager>& sensed : scene->tilesWithTrapsForThiefAbility) {
      if (TileManager* t = sensed.Get(); t != nullptr && !t->isExplored) GH::MakeAllTrapsVisible(*t, false);
    }
    scene->tilesWithTrapsForThiefAbility.clear();
  }
  currentIndex = scene->currentActivePlayerIndex;
  const Ref<PlayerManager>& hero = a.hero;
  // The hero's tile changes when the walk starts, not when it ends. Code that asks for CurrentTile
  // during the walk already gets this tile, and previousTile must be saved before it is
  // overwritten.
  if (TileManager* old = hero->CurrentTile()) {
    old->isCurrentPlayerTile = -1;
    old->LightupAdjancedTiles(*old, false);
    hero->previousTile = old;
  }
  hero->CurrentTile(this);
  // Drawn before centerVisited is set: on a first visit this shows the side CheckWall marked as
  // lit, while the centre stays under fog until the next redraw.
  ChangeLightning();
  centerVisited = true;  // shown on arrival

  enum class Content { Ghost, Pikes, Portal, Web, Treasure, Poison, Bonus, Nothing };
  Content content = Content::Nothing;
  RoutineHandle tileRoutine;
  // A tile may carry several marks and the first match wins. A ghost goes before any trap, and
  // pikes, a portal or a web go before the treasure, which Finish then deals with. Treasure in
  // turn goes before poison darts and pickups.
  if (isCurrentGhostTile) {
    content = Content::Ghost;
    tileRoutine = StartRoutine(MoveToTileWithGhost(skipWalk));
  } else if (isPikeTrap) {
    content = Content::Pikes;
    tileRoutine = StartRoutine(MoveToTileWithPikeTrap(skipWalk));
  } else if (isPortalTrap) {
    content = Content::Portal;
    tileRoutine = StartRoutine(MoveToTileWithPortalTrap(skipWalk));
  } else if (isWebTrap) {
    content = Content::Web;
    tileRoutine = StartRoutine(MoveToTileWithWebTrap(skipWalk));
  } else if (isCurrentTreasureTile) {
    content = Content::Treasure;
    tileRoutine = StartRoutine(MoveToTileWithTreasure(skipWalk));
  } else if (isPoisonDartsTrap) {
    content = Content::Poison;
    StartRoutine(MoveToTileWithPoisonTrap(skipWalk));
  } else if (isBonus) {
    content = Content::Bonus;
    StartRoutine(MoveToTileWithBonus(skipWalk));
  } else if (!skipWalk) {
    StartRoutine(MovePlayerToTile(targetPosition, kWalkSpeed));
  }

  if (content == Content::Ghost || content == Content::Pikes || content == Content::Portal || content == Content::Web ||
      content == Content::Treasure) {
    // The tile's routine runs the rest of the step, and the step ends with it:
    // waiting only for the hero to reach the tile's centre would let a tap slip
    // in before the trap acts (out of a web before it holds, away from a portal
    // before it throws). A hero sent home by the ghost never arrives at all; a
    // hero thrown on by a portal finishes its step on the tile it lands on.
    co_await WaitUntil([&tileRoutine] { return !tileRoutine.IsRunning(); });
    if (content == Content::Portal && hero->CurrentTile() != this) {
      isExplored = true;
      co_return;
    }
  } else {
    // Poison darts, a pickup or a plain floor: the arrival runs beside the tile's routine.
    if (!skipWalk) {
      co_await HeroReaches(targetPosition);
      StopWalkAnimation();
      const int steps = scene->StepCountForLeaderboard();
      if (steps == 2) GH::ShowTutorial(scene->stepInfoPanel, "stepInfoPanelShown", false, false);
      // Zero means no treasure has been taken; without that test the panel would already match at
      // step 2. With the treasure taken at step 7, it appears at step 9.
      if (scene->stepWhenPickUpTreasure != 0 && steps == scene->stepWhenPickUpTreasure + 2) {
        GH::ShowTutorial(scene->exitDungeonInfoPanel, "exitDungeonInfoPanelShown", false, false);
      }
    }
    ChangeLightning();
    // Must come before isExplored is set at the end of the step, because decor is not built on a
    // tile already explored.
    ActivateObjectOnTile();
    hero->CheckForEndGame();
    co_await Wait(0.1);
    // The ability is skipped when the hero has used its last step, as there is no move left to
    // warn about. After a pickup there is an extra second of waiting first.
    if (GH::CheckAdjancedTilesForTraps(*this) && hero->CurrentStep() != hero->movementRateAtTheStartOfTurn) {
      if (content == Content::Bonus) co_await Wait(1.0);
      if (HeroClass() == PlayerClass::Thief) {
        UseThiefAbility();
      } else {
        UseCommonAbility();
      }
      co_await Wait(0.5);
    }
    if (hero->didPickUpTreasureInPortal && scene->currentState == GameState::Wait) {
      scene->currentState = GameState::GhostTurn;  // the treasure came in through a portal
      hero->didPickUpTreasureInPortal = false;
    }
    LightupAdjancedTiles(*this, true);
    scene->CheckState();
  }
  isExplored = true;
  hero->isMoving = false;
  ActivateGhostIfNeeded();
}

Routine TileManager::HitTheWall() {
  SceneController* const found = SceneController::Instance();
  if (found == nullptr || found->ActivePlayer() == nullptr) co_return;
  currentPlayer = found->ActivePlayer();
  const StepActors a = co_await Actors();
  const Ref<SceneController>& scene = a.scene;
  const Ref<PlayerManager>& hero = a.hero;
  AudioManager::PlayPlayerHitTheWall();
  hero->GetNode().SetPosition(targetPosition);
  hero->SetTrigger(hero->hitWallAnimationTrigger);
  if (WallManager* wall = currentWall.Get()) wall->ActivateTorch(currentTorchIndex);
  GH::HideWeaponAndUseTorch(true, false);
  // The wall is looked up again at each call, since the dust is raised after a wait during which
  // the piece may have gone.
  auto showDust = [this] {
    if (WallManager* wall = currentWall.Get()) {
      if (Node* dust = wall->ParticleSystem()) {
        dust->SetActive(true);
        if (Effect* e = dust->GetEffect()) e->Play();
      }
    }
  };
  // Held as a reference that is tested at each use, because the tile has to outlast several waits.
  // Its neighbours go dark during the animation, and the Ranger's branch lights them again.
  const Ref<TileManager> at = hero->CurrentTile();
  if (HeroClass() == PlayerClass::Ranger) {
    scene->SetStateText("mess_task_panel_ranger_ability");
    if (at) at->LightupAdjancedTiles(*at, false);
    hero->SpawnEffect(hero->rangerAbilityParticle);
    AudioManager::PlayRangerAbility();
    co_await Wait(0.5);
    showDust();
    // With a rate of 4, a Ranger bumping at step 1 goes to step 3 and loses two steps, while one
    // bumping at step 3 stays there and can still move.
    hero->CurrentStep(hero->movementRateAtTheStartOfTurn - 1);  // whatever was left, one step remains
    co_await Wait(0.25);
    GH::HideWeaponAndUseTorch(false, false);
    co_await Wait(0.25);
    if (at) at->LightupAdjancedTiles(*at, true);
    hero->isMoving = false;
    GH::ShowTutorial(scene->rangerAbilityInfoPanel, "rangerAbilityInfoPanelShown", true, false);
    co_return;
  }
  hero->CurrentStep(hero->CurrentStep() + 1);
  if (at) at->LightupAdjancedTiles(*at, false);
  scene->SetStateText("mess_task_panel_wall_stuck");
  // With the count equal to the rate, the step test in OnClick turns away further taps for this
  // hero during the waits below.
  hero->CurrentStep(hero->movementRateAtTheStartOfTurn);  // the turn is over
  co_await Wait(0.5);
  showDust();
  co_await Wait(0.25);
  GH::HideWeaponAndUseTorch(false, false);
  co_await Wait(0.25);
  hero->isMoving = false;
  GH::ShowTutorial(scene->wallInfoPanel, "wallInfoPanelShown", false, false);
  SetShown(hero->backgroundIcon, false);
  // -1 means no hero is left to play, so the turn passes to the ghost. Otherwise the index is
  // changed before ActivePlayer is asked, so that the icon and the highlight go to the next hero.
  const int next = GH::GetNextActivePlayer();
  if (next == -1) {
    scene->currentState = GameState::GhostTurn;
    scene->CheckState();
  } else {
    scene->currentActivePlayerIndex = next;
    scene->SetStateText("mess_task_panel_player_turn");
    PlayerManager* nextHero = scene->ActivePlayer();
    SetShown(nextHero->backgroundIcon, true);
    if (TileManager* t = nextHero->CurrentTile()) t->LightupAdjancedTiles(*t, true);
  }
}

// Moves the hero in a straight line, frame by frame. It switches the walking animation on but not
// off: a step made of two halves keeps it running, and StopWalkAnimation ends it.
Routine TileManager::MovePlayerToTile(glm::vec3 toPosition, float speed) {
  const Ref<PlayerManager> hero = currentPlayer;
  if (!hero) co_return;
  // The frame callback below holds a plain reference to the hero's node. This tie ends the routine
  // with the node, so the reference is not used after it.
  co_await EndWhenDestroyed(hero->GetNode());
  hero->SetFlag(hero->walkAnimationTrigger, true);
  co_await EachFrameUntil([&node = hero->GetNode(), &engine = GetEngine(), toPosition, speed] {
    const glm::vec3 from = node.Position();
    if (GH::CheckForMinDistance(from, toPosition)) {
      node.SetPosition(toPosition);
      return true;
    }
    const glm::vec3 d = toPosition - from;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float step = speed * static_cast<float>(engine.DeltaTime());
    // A step longer than what is left lands exactly on the target, which prevents overshooting and
    // also covers a distance of zero before the division. At 0.02 seconds a frame the hero moves
    // 0.04 units, so one unit takes about 25 frames.
    node.SetPosition(step >= distance ? toPosition : from + d * (step / distance));
    return false;
  });
}

// Besides returning the point, this starts the walk to it, so call it once per step. It halves
// what is left of the way: from z = 1.5 to a target of 2.5 it gives 2.0. Without a hero it returns
// the target and starts nothing.
glm::vec3 TileManager::GetHalfWayPosition() {
  if (!currentPlayer) return targetPosition;
  const glm::vec3 from = currentPlayer->GetNode().Position();
  const glm::vec3 half = from + (targetPosition - from) / 2.0F;
  StartRoutine(MovePlayerToTile(half, kWalkSpeed));
  return half;
}

// The sound stops even when there is no hero. The model's own offset and turn are reset so that it
// stands squarely on the hero's node again.
void TileManager::StopWalkAnimation() {
  AudioManager::PlayPlayerMove(false);
  if (!currentPlayer) return;
  currentPlayer->SetFlag(currentPlayer->walkAnimationTrigger, false);
  if (Node* model = currentPlayer->currentHeroModel.Get()) {
    model->SetLocalEuler(glm::vec3(0.0F));
    model->SetLocalPosition(glm::vec3(0.0F));
  }
}

// Either the ghost wakes or the camera returns to its target, not both. The camera branch also
// runs when the ghost is already awake or there is none. The lair is traced before waking the
// ghost, while its tile is still the one it slept on.
void TileManager::ActivateGhostIfNeeded() {
  SceneController* scene = SceneController::Instance();
  GhostManager* ghost = scene != nullptr ? scene->ghostManager : nullptr;
  if (ghost != nullptr && !ghost->isGhostActive && GH::CheckMinDistanceToGhost()) {
    if (const TileManager* lair = ghost->CurrentTile()) GetEngine().Trace("ghostWake", {{"tile", lair->Cell()}});
    ghost->GhostWokeUp();
  } else if (CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance()) {
    camera->CenterOnTarget(0.1, nullptr);
  }
}

// The tile gets a single draw: isExplored is set even when no decor comes up, so coming back does
// not try again. The second random number is taken just when the first one allows decor.
void TileManager::ActivateObjectOnTile() {
  if (objectsOnTile == nullptr || objectsOnTile->empty() || isExplored) return;
  Random& random = GetEngine().random;
  if (random.Range(0, 9) <= 4) {
    const int k = random.Range(0, static_cast<int>(objectsOnTile->size()) - 1);
    shownDecor = GetEngine().Instantiate((*objectsOnTile)[static_cast<std::size_t>(k)], GetNode());
  }
  isExplored = true;
}

// With true the hero counts as already standing at this tile's centre, so there is no walk, but
// the tile's content and the arrival are still played out.
void TileManager::TeleportPlayer(bool skipWalk) { StartRoutine(MovePlayer(skipWalk)); }

// The first flag set, in this order, decides which model is switched. With none of the four set,
// nothing changes.
void TileManager::SetBonusActive(bool value) {
  if (isAntidote) {
    SetShown(antidote, value);
  } else if (isTorch) {
    SetShown(torch, value);
  } else if (isNullMagicScroll) {
    SetShown(scroll, value);
  } else if (isHealPotion) {
    SetShown(potion, value);
  }
}

// The treasure routine is started with true because the hero is already on the tile. This returns
// without a state check in that case, leaving the rest of the turn to that routine.
void TileManager::Finish() {
  if (isCurrentTreasureTile) {
    StartRoutine(MoveToTileWithTreasure(true));
    return;
  }
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  // Thrown here with the treasure taken in a portal: nothing else would hand
  // the turn on from Wait, so this step does it as a plain tile would.
  if (currentPlayer && currentPlayer->didPickUpTreasureInPortal && scene->currentState == GameState::Wait) {
    scene->currentState = GameState::GhostTurn;
    currentPlayer->didPickUpTreasureInPortal = false;
  }
  scene->CheckState();
}

// --- Lighting ---

void TileManager::LightupAdjancedTiles(TileManager& tile, bool value) {
  if (!sceneController) sceneController = SceneController::Instance();
  SceneController* scene = sceneController.Get();
  if (scene == nullptr) return;
  // Member pointers let one loop read all four sides from the tile passed in, which need not be
  // the tile the method is called on.
  struct Side {
    int dz, dx;
    bool TileManager::*closed;
    Ref<WallManager> TileManager::*piece;
    float rotation;
  };
  static constexpr Side kSides[] = {
      {1, 0, &TileManager::top, &TileManager::topWall, 0.0F},
      {0, -1, &TileManager::left, &TileManager::leftWall, 90.0F},
      {-1, 0, &TileManager::bot, &TileManager::botWall, 180.0F},
      {0, 1, &TileManager::right, &TileManager::rightWall, 270.0F},
  };
  const bool ghostSeen = scene->ghostManager != nullptr && scene->ghostManager->isGhostVisible;
  for (const Side& side : kSides) {
    TileManager* next = scene->tilesMatrix.At(tile.z + side.dz, tile.x + side.dx);
    if (next == nullptr) continue;
    // The light stops at a wall the player knows of; the dark asks no wall. Each tap lights and darkens
    // a few tiles, so only the walls that can stop the light are looked at.
    if (value && tile.*side.closed) {
      const WallManager* piece = (tile.*side.piece).Get();
      if (piece != nullptr && piece->GetNode().ActiveSelf()) continue;
    }
    Node* target = next->button.Get();
    if (target == nullptr) continue;
    // The target is switched before the pictures are looked at, so a tile without pictures can
    // still be tapped. The picture is also refreshed when darkening, while it is hidden.
    target->SetActive(value);
    if (next->pictures == nullptr) continue;
    // A trap counts as danger once it is visible, and the ghost's tile while the ghost can be
    // seen. Danger is drawn red and upright; the green picture is turned to suit its side.
    const bool danger = (next->isTrap && next->visibleTrap) || (next->isCurrentGhostTile && ghostSeen);
    SetPicture(next->button.Get(), danger ? next->pictures->redTile : next->pictures->greenTile,
               danger ? 0.0F : side.rotation);
  }
}

void TileManager::LightupThisTile(bool value) {
  SetShown(button, value);
  if (pictures == nullptr) return;
  Node* b = button.Get();
  if (b == nullptr || b->GetUi() == nullptr) return;
  if (!value) {
    b->GetUi()->sprite = pictures->greyTile;
    return;
  }
  const SceneController* scene = SceneController::Instance();
  if (scene != nullptr && scene->currentState == GameState::UseAbility) {
    // The clairvoyance picture is set upright because the button may still be turned from an
    // earlier highlight. The plain green below keeps whatever turn it had.
    SetPicture(b, pictures->clairvoyanceTile, 0.0F);
  } else {
    b->GetUi()->sprite = pictures->greenTile;
  }
}

void TileManager::RefreshFog() {
  Node* fog = fogPiece.Get();
  const SceneController* scene = SceneController::Instance();
  if (fog == nullptr || scene == nullptr) return;
  // The sixteen asset names are built once, on the first call, and shared by all tiles.
  static const std::array<Asset, 16> kByClearSides = [] {
    std::array<Asset, 16> assets;
    for (int i = 0; i < 16; ++i) assets[static_cast<std::size_t>(i)] = Asset("fog_tile_" + std::to_string(i));
    return assets;
  }();
  int clear = 0;
  const std::pair<int, int> sides[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};  // -x, -z, +x, +z
  // Each seen neighbour adds its bit: 1 for -x, 2 for -z, 4 for +x and 8 for +z. With -x and +z
  // seen, the index is 1 + 8 = 9 and the material is fog_tile_9. Cells beyond the board's edge
  // count as dark.
  for (int side = 0; side < 4; ++side) {
    const TileManager* next = scene->tilesMatrix.At(z + sides[side].first, x + sides[side].second);
    if (next != nullptr && next->centerVisited) clear |= 1 << side;
  }
  fog->SetActive(!centerVisited);
  if (Renderer* renderer = fog->GetRenderer(); renderer != nullptr && !centerVisited) {
    renderer->material = kByClearSides[static_cast<std::size_t>(clear)];
  }
  // Deep in the dark the floor is not drawn at all: nothing of it would show, and every pixel costs.
  if (Renderer* floor = GetNode().GetRenderer()) floor->enabled = centerVisited || clear != 0;
}

void TileManager::ChangeLightning() {
  // Fog and lit pictures are for the eye alone: a run drawn by nothing skips them, and a window
  // taking over such a run redraws every tile (RelightBoard).
  if (!GetEngine().isDrawn) return;
  // The fog here and its soft edges on the neighbours follow what is seen.
  RefreshFog();
  if (const SceneController* scene = SceneController::Instance(); scene != nullptr && fogPiece) {
    for (const auto& [dz, dx] : {std::pair{0, -1}, {-1, 0}, {0, 1}, {1, 0}}) {
      if (TileManager* next = scene->tilesMatrix.At(z + dz, x + dx)) next->RefreshFog();
    }
  }
  if (pictures == nullptr) return;
  const TilePictureSet& p = *pictures;
  Asset picture;
  if (centerVisited) {
    // The bits are 1 left, 2 top, 4 right, 8 bottom, and the table below must keep that order: top
    // and bottom make 10, which is tileCTB. RefreshFog orders its bits differently: there 2 is -z,
    // the bottom, and 8 is +z, the top.
    const int sides = (leftVisited ? 1 : 0) | (topVisited ? 2 : 0) | (rightVisited ? 4 : 0) | (bottomVisited ? 8 : 0);
    const Asset byLitSides[16] = {p.tileC,   p.tileCL,   p.tileCT,   p.tileCLT,  p.tileCR,  p.tileCLR,
                                  p.tileCTR, p.tileCLTR, p.tileCB,   p.tileCBL,  p.tileCTB, p.tileCBLT,
                                  p.tileCRB, p.tileCRBL, p.tileCTRB, p.tileEmpty};
    picture = byLitSides[sides];
  } else if (leftVisited) {
    // With the centre unseen there are pictures for single sides only, so the first lit side in
    // the order left, top, right, bottom is shown even if more are lit.
    picture = p.tileL;
  } else if (topVisited) {
    picture = p.tileT;
  } else if (rightVisited) {
    picture = p.tileR;
  } else if (bottomVisited) {
    picture = p.tileB;
  } else {
    return;  // nothing lit: the picture is left as it is
  }
  if (Node* lit = lightTile.Get(); lit != nullptr && lit->GetUi() != nullptr) lit->GetUi()->sprite = picture;
}

// The engine must already count as drawn, otherwise ChangeLightning returns at once and nothing is
// redrawn. The order of the tiles does not matter, because the flags it reads do not change during
// the pass.
void RelightBoard(const TileGrid& tiles) {
  for (int z = 0; z < tiles.Size(); ++z) {
    for (int x = 0; x < tiles.Size(); ++x) {
      if (TileManager* t = tiles.At(z, x)) t->ChangeLightning();
    }
  }
}

}  // namespace cw
