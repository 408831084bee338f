/*
 * Runs a level turn by turn. CheckState acts on currentState, then either returns to wait for a
 * tap, a button or a coroutine, or changes the state and goes round again. The usual cycle is
 * StartPlayersTurn, PlayersTurn, GhostTurn and back, with Wait while the ghost flies; when no hero
 * lives it leads to End. Coroutines that hand the turn on set the state first and call CheckState
 * last, because that call acts on whatever it finds. The remaining code keeps the display in step:
 * status line, see-through walls, hints, turn icons and end screen.
 */
#include "turns/SceneController.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "board/CameraZoomAndScroll.h"
#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "dungeon/SceneGenerationManager.h"
#include "online/ADsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/GhostManager.h"
#include "turns/WallManager.h"

namespace cw {

namespace GH = GameplayHelpFunctions;

const char* GameStateName(GameState state) {
  // There is no default case, so a compiler can warn when a new state lacks a name; a value
  // outside the enum falls through to "?".
  switch (state) {
    case GameState::SetPlayersStartPoint:
      return "SetPlayersStartPoint";
    case GameState::StartPlayersTurn:
      return "StartPlayersTurn";
    case GameState::PlayersTurn:
      return "PlayersTurn";
    case GameState::GhostTurn:
      return "GhostTurn";
    case GameState::Wait:
      return "Wait";
    case GameState::UseAbility:
      return "UseAbility";
    case GameState::End:
      return "End";
  }
  return "?";
}

namespace {
constexpr float kGhostSpeed = 1.5F;  // units per second of scaled time

void CenterCamera(double time, Node* target) {
  if (CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance()) camera->CenterOnTarget(time, target);
}

// Moves the object towards `to` by at most `step`, without overshooting.
bool MoveTowards(Node& node, glm::vec3 to, float step) {
  const glm::vec3 from = node.Position();
  const glm::vec3 d = to - from;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Arrival is reported on the call that finds the object within 0.01 of the goal. A step that
  // lands exactly on the goal still returns false, so the caller spends one more frame.
  if (distance < 0.01F) {
    node.SetPosition(to);
    return true;
  }
  // With 2 units to go and a step of 0.5, d is scaled by 0.25. The test above keeps the distance
  // at 0.01 or more here, so the division cannot be by zero.
  node.SetPosition(distance <= step ? to : from + d * (step / distance));
  return false;
}
}  // namespace

SceneController* SceneController::Instance() { return Engine::CurrentInstance<SceneController>(); }

void SceneController::Awake() {
  // When the claim fails nothing below may run, since this object is then not the scene's
  // controller.
  if (!GetEngine().ClaimInstanceOrDestroy(*this)) return;
  WantUpdates();
  if (const GameController* game = GameController::Instance()) {
    size = game->currentModeTileCount;
    currentLevelID = game->currentModeLevelID;
  }
  tilesMatrix.Allocate(size);  // the generator hands over the real board
}

PlayerClass SceneController::HeroClass() const {
  const GameController* game = GameController::Instance();
  // Without a game controller the hero counts as a warrior, a class for which the turn start has
  // no ability branch.
  return game != nullptr ? game->currentPlayerClass : PlayerClass::Warrior;
}

// The stage is read from the stored preferences each time, so it carries over between runs.
// InSecondTutorialRun narrows it to level 0 with CompleteTutorial not yet stored.
bool SceneController::InSecondTutorialStage() const {
  const Preferences& prefs = GetEngine().Prefs();
  return prefs.HasKey("FirstTutorialComplete") && !prefs.HasKey("SecondTutorialComplete");
}

bool SceneController::InSecondTutorialRun() const {
  return currentLevelID == 0 && InSecondTutorialStage() && !GetEngine().Prefs().HasKey("CompleteTutorial");
}

void SceneController::Start() {
  startTime = GetEngine().Clock().Now();
  AudioManager::SwitchToGameBackgroundMusic();
  playerManager.clear();
  for (int i = 0; i < playersCount && i < static_cast<int>(players.size()); ++i) {
    Node* pawn = players[static_cast<std::size_t>(i)].Get();
    PlayerManager* manager = pawn != nullptr ? pawn->Get<PlayerManager>() : nullptr;
    if (manager == nullptr) {
      GetEngine().log.Error("SceneController: hero " + std::to_string(i) + " has no pawn; the run has fewer heroes");
      // Stops rather than skips: the index in playerManager is also the hero's number on start
      // tiles, icons and isCurrentPlayerTile, and leaving a gap out would shift the heroes after
      // it.
      break;
    }
    playerManager.push_back(manager);
    if (static_cast<std::size_t>(i) < playersIcons.size()) SetShown(playersIcons[static_cast<std::size_t>(i)], true);
  }
  // Lowered to the heroes really found, so that loops bounded by playersCount match the list.
  playersCount = static_cast<int>(playerManager.size());
  ghostManager = ghost ? ghost->Get<GhostManager>() : nullptr;
  GetTranslatedText(stepText.Get(), "game_objective_death_plural", "0");
  ShowFoundCoins();
  if (!InSecondTutorialStage()) {
    currentState = GameState::SetPlayersStartPoint;
    SetStateText("choose_start_tile");
    GH::ShowTutorial(tapTileInfoPanel, "tapTileInfoPanelShown", false, false);
  }
  const GameController* game = GameController::Instance();
  if (game != nullptr && game->currentMode == GameMode::Medium) {
    GH::ShowTutorial(mediumLevelInfoPanel, "mediumLevelInfoPanel", false, false);
  }
}

namespace {
bool IsWall(const Node* node) { return node != nullptr && node->Name().find("Wall") != std::string::npos; }

void MakeTransparent(WallManager* wall, bool on) {
  if (wall == nullptr) return;
  if (on) {
    wall->ChangeMaterialToTransparent();
  } else {
    wall->ChangeMaterialToStandard();
  }
}

WallManager* WallOf(Node* node) { return node != nullptr ? node->Get<WallManager>() : nullptr; }
}  // namespace

void SceneController::Update() {
  // A negative time means no event message is up. ShowStateText is enough here, because the
  // standing text is already stored and need not be kept again.
  if (eventTextUntil_ >= 0.0 && GetEngine().Time() >= eventTextUntil_) {
    eventTextUntil_ = -1.0;
    if (!standingKey_.empty()) ShowStateText(standingKey_, standingArgument_);
  }
  // The see-through walls below are for the eye alone.
  if (currentState == GameState::End || !GetEngine().isDrawn) return;
  const PlayerManager* hero = ActivePlayer();
  const CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance();
  if (hero == nullptr || camera == nullptr) return;
  const glm::vec3 eye = camera->GetNode().Position();
  const glm::vec3 at = hero->GetNode().Position();
  const Engine& engine = GetEngine();
  // With the camera, the hero and the colliders all unchanged the rays would hit the same things,
  // so the casts are saved.
  if (eye == lastCamera_ && at == lastHero_ && engine.ColliderVersion() == lastColliders_) return;
  lastCamera_ = eye;
  lastHero_ = at;
  lastColliders_ = engine.ColliderVersion();

  const Engine::RayHit hit = engine.Raycast(eye, at - eye);
  if (hit.node != nullptr) {
    WallManager* wall = WallOf(hit.node);
    if (wall != currentHiddenWall.Get() && wall != currentHiddenLeftWall.Get() &&
        wall != currentHiddenRightWall.Get()) {
      // The old wall gets its standard material back before the slot is overwritten, because the
      // slot is the record of which wall to restore.
      MakeTransparent(currentHiddenWall.Get(), false);
      if (IsWall(hit.node) && wall != nullptr) {
        wall->ChangeMaterialToTransparent();
        currentHiddenWall = wall;
      } else {
        currentHiddenWall = nullptr;
      }
    }
  }
  CheckWallsTransparent(true);
  CheckWallsTransparent(false);
}

// Headless, Update only brings the standing text back once an event's text has had its time.
double SceneController::QuietUntil() const {
  if (GetEngine().isDrawn) return -std::numeric_limits<double>::infinity();
  return eventTextUntil_ >= 0.0 ? eventTextUntil_ : std::numeric_limits<double>::infinity();
}

// Repeats the test for a point one unit to the left or right of the hero, so that walls in front
// of the neighbouring tile turn see-through too. Each side has its own slot and restores just its
// own wall.
void SceneController::CheckWallsTransparent(bool left) {
  const PlayerManager* hero = ActivePlayer();
  const CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance();
  if (hero == nullptr || camera == nullptr) return;
  Ref<WallManager>& slot = left ? currentHiddenLeftWall : currentHiddenRightWall;
  const glm::vec3 eye = camera->GetNode().Position();
  const glm::vec3 at = hero->GetNode().Position() + glm::vec3(left ? -1.0F : 1.0F, 0.0F, 0.0F);
  const Engine::RayHit hit = GetEngine().Raycast(eye, at - eye);
  if (hit.node == nullptr) {
    MakeTransparent(slot.Get(), false);
    slot = nullptr;
    return;
  }
  WallManager* wall = WallOf(hit.node);
  const float heroX = hero->GetNode().Position().x;
  // A hero in the outermost column has no tile on that side. On a board of size 6 the right slot
  // takes no new wall from x = 5 on, the left one none at x = 0.
  const bool sideHolds = left ? heroX > 0.0F : heroX < static_cast<float>(size - 1);
  if (wall == slot.Get() || wall == currentHiddenWall.Get() || !sideHolds) return;
  MakeTransparent(slot.Get(), false);
  if (IsWall(hit.node) && wall != nullptr) {
    wall->ChangeMaterialToTransparent();
    slot = wall;
  } else {
    slot = nullptr;
  }
}

PlayerManager* SceneController::ActivePlayer() const {
  // The index can be -1 after GetAlivePlayer found nobody, so callers have to expect null.
  if (currentActivePlayerIndex < 0 || currentActivePlayerIndex >= static_cast<int>(playerManager.size())) {
    return nullptr;
  }
  return playerManager[static_cast<std::size_t>(currentActivePlayerIndex)];
}

const TileManager* SceneController::CentringTile() const {
  if (currentState == GameState::StartPlayersTurn || currentState == GameState::PlayersTurn) {
    const PlayerManager* hero = ActivePlayer();
    return hero != nullptr ? hero->CurrentTile() : nullptr;
  }
  // A ghost not yet seen gives null, since pointing at its tile would reveal it.
  if (currentState == GameState::GhostTurn && ghostManager != nullptr && ghostManager->isGhostVisible) {
    return ghostManager->CurrentTile();
  }
  return nullptr;
}

void SceneController::SetStateText(std::string_view key, std::string_view argument) {
  ShowStateText(key, argument);
  KeepStateText(key, argument);
}

void SceneController::ShowStateText(std::string_view key, std::string_view argument) {
  Node* line = stateText.Get();
  LocalizationManager* l10n = LocalizationManager::Instance();
  const UiElement* ui = line != nullptr ? line->GetUi() : nullptr;
  if (ui == nullptr || l10n == nullptr) {
    // Forgetting the line makes the next call write it again rather than take it for up to date.
    shownIn_ = nullptr;
    GetTranslatedText(line, key, argument);
    return;
  }
  const std::uint64_t generation = l10n->TextGeneration();
  // The work is skipped just when line, text generation, key and argument all match. Key and
  // argument are read from the element itself, so text put there by other code is noticed and
  // replaced.
  if (shownIn_ == line && shownGeneration_ == generation && ui->key == key && ui->argument == argument) return;
  l10n->GetTranslatedText(line->GetUi(), key, argument);
  shownIn_ = line;
  shownGeneration_ = generation;
}

void SceneController::SetStateCount(std::string_view key, long long count) {
  shownIn_ = nullptr;  // a counted text is made in another way
  GetTranslatedCount(stateText.Get(), key, count);
  KeepStateText(key, std::to_string(count));
}

void SceneController::KeepStateText(std::string_view key, std::string_view argument) {
  // An event's message ("Poisoned for 2 turns!") is news for a moment; then the line tells the
  // turn again. Whose turn it is, the start choice and the end stand until the state moves on.
  constexpr double kEventSeconds = 3.0;
  // For example, mess_task_panel_regeneration set at time 10 stays until 13 and leaves
  // standingKey_ alone. A key such as game_status_defeated becomes the standing text and cancels
  // any event time, so Update will not replace it later.
  if (key.starts_with("mess_task_panel_") && key != "mess_task_panel_player_turn" &&
      key != "mess_task_panel_ghost_turn") {
    eventTextUntil_ = GetEngine().Time() + kEventSeconds;
    return;
  }
  standingKey_ = key;
  standingArgument_ = argument;
  eventTextUntil_ = -1.0;
}

void SceneController::AddFoundCoins() {
  foundCoinsCount += 1;
  ShowFoundCoins();
}

void SceneController::ShowFoundCoins() {
  const GameController* game = GameController::Instance();
  // The panel appears at zero when the level has coins to find. The text counts coins, not piles:
  // two piles show twice kCoinsPerPile.
  const bool piles = foundCoinsCount > 0 || (game != nullptr && game->CurrentLevelParameters().coinsCount > 0);
  SetShown(coinsFoundPanel, piles);
  SetText(coinsFoundText, "+" + std::to_string(kCoinsPerPile * foundCoinsCount));
}

void SceneController::ShowEndScreen() {
  // The flag set below makes the end happen once; a second call would trace it again and call
  // onRunEnded again.
  if (showEndScreen) return;
  GetEngine().Trace("end", {{"outcome", outcome == RunOutcome::Won    ? "win"
                                        : outcome == RunOutcome::Lost ? "loss"
                                                                      : "running"},
                            {"cause", outcome == RunOutcome::Lost ? lossCause : ""},
                            {"score", static_cast<long long>(totalScore)}});
  // isSpeedUp itself stays set, so that the speed can be restored if the run goes on.
  if (isSpeedUp) GetEngine().SetTimeScale(1.0F);
  showEndScreen = true;
  SettleBoardForEnd();
  // The end screen lies under no hint: whatever is still open goes.
  for (const Ref<Node>& panel : shownInfoPanels) SetShown(panel, false);
  shownInfoPanels.clear();
  queuedInfoPanels.clear();
  SetShown(backgroundInfoPanel, false);
  SetShown(heroInfoPanel, false);
  SetStateText(outcome == RunOutcome::Won ? "game_status_you_win" : "game_status_defeated");
  // What the end screen grants and the run's end are stored together: a run is rewarded once.
  PreferencesBatch batch(GetEngine().Prefs());
  if (Node* panel = EndScreenPanel.Get()) {
    if (Node* layer = panel->Parent(); layer != nullptr && layer->GetUi() != nullptr) layer->SetActive(true);
    panel->SetAsLastSibling();  // over the resurrect offer on their shared layer
    panel->SetActive(true);
  }
  if (GetEngine().onRunEnded) GetEngine().onRunEnded();
}

// Shared by the end screen and the resurrect offer. It takes away the controls and highlights
// through which a turn could still be played, but leaves the turn state alone.
void SceneController::SettleBoardForEnd() {
  SetShown(dialogPanel, false);
  SetShown(skipButton, false);
  SetShown(speedUpButton, false);
  SetShown(speedDownButton, false);
  GH::LightupAllTiles(false);
  for (PlayerManager* hero : playerManager) {
    SetShown(hero->backgroundIcon, false);
    if (TileManager* t = hero->CurrentTile()) t->LightupAdjancedTiles(*t, false);
  }
}

bool SceneController::IsBoardCovered() const {
  return showEndScreen || IsShown(AnotherLifePanel) || IsShown(dialogPanel) || IsShown(pausePanel);
}

void SceneController::CheckState() {
  // A "re-evaluate" in the rules is another pass of this loop.
  while (true) {
    // In the cases below `continue` evaluates the changed state at once, while `return` leaves it
    // until something calls CheckState again. Looping instead of calling itself keeps the stack
    // flat when several states follow each other.
    switch (currentState) {
      case GameState::End: {
        PlayerManager* first = playerManager.empty() ? nullptr : playerManager[0];
        const TileManager* at = first != nullptr ? first->CurrentTile() : nullptr;
        // Home means the start tile numbered 0, reached with the treasure. This and a Won outcome
        // keep a finished tutorial from being taken for a fall.
        const bool heroHome = first != nullptr && first->haveTreasure && at != nullptr && at->isStartPlayerTile == 0;
        // The tutorial never ends in a defeat: a fallen hero gets up again.
        if (currentLevelID == 0 && !heroHome && outcome != RunOutcome::Won) {
          GH::ShowTutorial(tryAgainInfoPanel, "tryAgainInfoPanelShown", false, true);
          GetEngine().Trace("revive", {{"cause", lossCause}});
          // The routine puts the state back to StartPlayersTurn a frame later, which is how the
          // tutorial goes on after this return.
          StartRoutine(TutorialRevive());
          return;
        }
        // Set when the resurrect offer opens, so the next time the run gets here it goes straight
        // to the end screen.
        if (showAnotherScreen || currentLevelID == 0) {
          ShowEndScreen();
          return;
        }
        // The offer opens when a rewarded video is ready or there is no connection. Online without
        // a video, the run ends directly.
        if (ADsManager::RewardedVideoLoaded(ADsManager::RewardType::resurrect) || !GetEngine().internetReachable) {
          if (isSpeedUp) GetEngine().SetTimeScale(1.0F);
          showAnotherScreen = true;
          // The `offer` field tells this entry from the final one: if the end screen follows, it
          // writes another "end", so a reader of the trace may see two for one run.
          GetEngine().Trace("end", {{"outcome", "loss"},
                                    {"cause", lossCause},
                                    {"offer", "resurrect"},
                                    {"score", static_cast<long long>(totalScore)}});
          GH::ShowTutorial(deathInfoPanel, "deathInfoPanelShown", false, false);
          SettleBoardForEnd();
          SetStateText("another_life_title");
          if (Node* offer = AnotherLifePanel.Get()) {
            if (Node* layer = offer->Parent(); layer != nullptr && layer->GetUi() != nullptr) layer->SetActive(true);
            offer->SetActive(true);
          }
          return;
        }
        ShowEndScreen();
        return;
      }

      case GameState::SetPlayersStartPoint: {
        const GameController* game = GameController::Instance();
        SceneGenerationManager* generator = SceneGenerationManager::Instance();
        // This case places things each time it runs, so CheckState should be called once in this
        // state; a second call would add the same counts again.
        if (game == nullptr || generator == nullptr) return;
        auto bonuses = [&](int count, int index) {
          if (count != 0) generator->AddBonuses(count, index);
        };
        auto traps = [&](int count, int index) {
          if (count != 0) generator->AddTraps(count, index);
        };
        bonuses(game->currentModePotionCount, 0);
        bonuses(game->currentModeTorchCount, 1);
        bonuses(game->currentModeAntidoteCount, 2);
        bonuses(game->currentModeScrollCount, 3);
        bonuses(game->currentCoinsCount, 4);
        traps(game->currentModePikeCount, 0);
        traps(game->currentModeWebCount, 1);
        traps(game->currentModePoisonCount, 2);
        traps(game->currentModePortalCount, 3);
        traps(game->currentModeTrapsCount, -1);
        bonuses(game->currentModeBonusesCount, -1);
        // Has to follow the placing above, as it reads currentTrapsCount as it then stands. With 5
        // traps, ghost speed 1 and damage 2 the score starts at (5 + 1 + 2) * 10 + 100 = 180.
        totalScore = (currentTrapsCount + game->currentModeGhostSpeed + game->currentModeGhostDamage) * 10 + 100;
        return;
      }

      case GameState::PlayersTurn:
      case GameState::UseAbility: {
        PlayerManager* hero = ActivePlayer();
        // Compares with the rate noted when the turn began, so a wound or recovery on the way does
        // not change how long this turn lasts. At a rate of 4 the turn goes on through step 3 and
        // ends at step 4.
        if (hero == nullptr || hero->CurrentStep() < hero->movementRateAtTheStartOfTurn) return;  // steps remain
        SetShown(hero->backgroundIcon, false);
        if (TileManager* t = hero->CurrentTile()) t->LightupAdjancedTiles(*t, false);
        const int next = GH::GetNextActivePlayer();
        if (next != -1) {
          currentActivePlayerIndex = next;
          SetStateText("mess_task_panel_player_turn");
          PlayerManager* nextHero = ActivePlayer();
          SetShown(nextHero->backgroundIcon, true);
          if (TileManager* t = nextHero->CurrentTile()) t->LightupAdjancedTiles(*t, true);
          return;
        }
        const Preferences& prefs = GetEngine().Prefs();
        // The second tutorial wakes its ghost once, before the ghost's first step.
        if (InSecondTutorialStage() && !prefs.HasKey("CompleteTutorial") && currentGhostStep == 0) {
          // With the state at Wait the next pass of the loop just returns, and the routine has the
          // scene to itself until its hint is closed.
          currentState = GameState::Wait;
          StartRoutine(GhostInSecondTutorial());
        } else {
          // With no hero alive the ghost has nobody to hunt; the turn start then finds the same
          // and ends the run.
          currentState = GH::GetAlivePlayer() != -1 ? GameState::GhostTurn : GameState::StartPlayersTurn;
        }
        continue;
      }

      case GameState::GhostTurn: {
        // Cleared once a round, here and not at the turn start: after a spell the turn start runs
        // again, and a flag cleared there would offer the spell a second time in the same turn.
        if (HeroClass() == PlayerClass::Mage && abilityWasUsed) abilityWasUsed = false;
        if (ghostManager != nullptr && ghostManager->isGhostActive && GH::GetAlivePlayer() != -1) {
          if (ghostManager->isGhostVisible) CenterCamera(0.0, ghost.Get());
          SetShown(ghostManager->backgroundIcon, true);
          SetStateText("mess_task_panel_ghost_turn");
          // With each hero on his own start tile the ghost has a place to hold; otherwise it
          // hunts. The target is chosen anew for each step, since this case runs before each one.
          TileManager* target = GH::IsAllPlayersAtSpot() ? GuardedTile() : FindClosestPlayer();
          // MoveGhost sets the next state and calls CheckState itself, so nothing more is done
          // here.
          StartRoutine(MoveGhost(target));
          return;
        }
        // A ghost still asleep, or one with nobody left to hunt, passes its turn.
        currentState = GameState::StartPlayersTurn;
        continue;
      }

      case GameState::StartPlayersTurn: {
        // A turn start already waiting for its delay is not started twice.
        if (turnStart_.IsRunning()) return;
        GH::ShowTutorial(zoomInfoPanel, "zoomInfoPanelShown", false, false);
        // Each cycle begins with the lowest living hero, whoever played last.
        currentActivePlayerIndex = GH::GetAlivePlayer();
        if (currentActivePlayerIndex == -1) {
          AudioManager::PlayAllLose();
          currentState = GameState::End;
          // Set before the loop goes round, because the End case and the end screen read it.
          outcome = RunOutcome::Lost;
          continue;
        }
        PlayerManager& hero = *ActivePlayer();
        CenterCamera(0.0, nullptr);
        const GameController* game = GameController::Instance();
        const PlayerClass heroClass = HeroClass();
        // Offered once a round and at most SpecialAbilityParameter times: with a value of 2 the
        // counter passes at 0 and 1 and stops at 2. A board with no tile left to choose is ruled
        // out, as the state would then wait for a tap that could not come.
        if (heroClass == PlayerClass::Mage && !abilityWasUsed && game != nullptr &&
            hero.mageAbilityCounter < game->mage.SpecialAbilityParameter() && AnyTileForClairvoyance()) {
          abilityWasUsed = true;
          hero.isMoving = true;  // keeps the skip button away while the spell is chosen
          hero.mageAbilityCounter += 1;
          hero.ChangeInventorySize();
          SetStateText("mess_task_panel_wizard_ability");
          currentState = GameState::UseAbility;
          // The lambda has to stay without captures: the closure is gone at the end of this
          // statement, while the coroutine resumes a frame later and would read them from dead
          // memory. That is why it asks for the scene through Instance().
          StartRoutine([]() -> Routine {
            co_await NextFrame();
            // Unless the spell was cast (or declined) within that frame: the highlight would outlive it.
            const SceneController* scene = Instance();
            if (scene != nullptr && scene->currentState == GameState::UseAbility) GH::LightupAllTiles(true);
          }());
          GH::ShowTutorial(mageAbilityInfoPanel, "mageAbilityInfoPanelShown", false, false);
          return;
        }
        // Counts down once per turn start. Going from 2 to 1 shows nothing; going from 1 to 0
        // announces the block. At 0 the branch is skipped, so the message is not repeated.
        if (heroClass == PlayerClass::Knight && hero.knightAbilityCD != 0) {
          hero.knightAbilityCD -= 1;
          hero.ChangeInventorySize();
          if (hero.knightAbilityCD == 0) {
            SetStateText("mess_task_panel_block_active");
            SetShown(hero.blockImage, true);
          }
        }
        if (heroClass == PlayerClass::Barbarian && game != nullptr &&
            hero.MovementRate() < game->barbarian.MovementRate()) {
          // A cooldown of 3 takes three turn starts to reach 0, and the fourth gives one point of
          // movement back and starts it again. The treasure holds back the recovery but not the
          // countdown. At full movement neither happens.
          if (hero.barbarianAbilityCD != 0) {
            hero.barbarianAbilityCD -= 1;
          } else if (!hero.haveTreasure) {
            AudioManager::PlayBarbarianAbility();
            SetStateText("mess_task_panel_regeneration");
            hero.SetFlag(hero.barbarianRegenerationAnimationTrigger, true);
            hero.SpawnEffect(hero.buffParticle);
            hero.MovementRate(hero.MovementRate() + 1);
            GH::ShowTutorial(barbarianAbilityInfoPanel, "barbarianAbilityInfoPanelShown", false, false);
            hero.barbarianAbilityCD = game->barbarian.SpecialAbilityParameter();
          }
        }
        if (hero.isPoisoned) {
          SetStateText("mess_task_panel_poisontrap_damage");
          AudioManager::PlayPoisonDamage();
          hero.SpawnEffect(hero.poisonParticle);
          // May change more than health: isPoisoned and isDead are both read again below instead
          // of being assumed.
          hero.TakeDamage(1, "poison");
          GH::ShowTutorial(damageInfoPanel, "damageInfoPanelShown", false, false);
          // A potion used on the way has already cured the poison.
          if (hero.isPoisoned) {
            hero.poisonStatus -= 1;
            SetText(hero.poisonStatusText, std::to_string(hero.poisonStatus));
            if (hero.poisonStatus <= 0) GH::RemovePoison();
          }
          // Goes round again so that the next living hero starts, or the run ends if there is
          // none. No turn start has been launched yet, so the guard at the top of this case lets
          // it through.
          if (hero.isDead) continue;
        }
        double delay = 0.0;
        // For a thief this call has already uncovered the traps; UseThiefAbility adds the sound,
        // hint and animation.
        if (TileManager* at = hero.CurrentTile(); at != nullptr && GH::CheckAdjancedTilesForTraps(*at)) {
          if (heroClass == PlayerClass::Thief) {
            UseThiefAbility();
          } else {
            UseCommonAbility();
          }
          // Gives the warning a second on screen before the hero can move.
          delay = 1.0;
        }
        // The handle is kept for the guard at the top of this case. The state remains
        // StartPlayersTurn during the delay, so without it another CheckState would count the
        // cooldowns down and deal the poison damage twice.
        turnStart_ = StartRoutine(StartPlayersTurn(delay));
        return;
      }

      case GameState::Wait:
        return;
    }
    return;
  }
}

Routine SceneController::StartPlayersTurn(double time) {
  co_await Wait(time);
  // Looked up after the wait, as the active hero may have changed during it.
  PlayerManager* hero = ActivePlayer();
  if (hero == nullptr) co_return;
  SetShown(hero->backgroundIcon, true);
  // The rate is noted and the steps cleared before the state becomes PlayersTurn, because
  // CheckState compares these two to tell when the turn is over.
  hero->movementRateAtTheStartOfTurn = hero->MovementRate();
  hero->CurrentStep(0);
  if (TileManager* t = hero->CurrentTile()) t->LightupAdjancedTiles(*t, true);
  currentState = GameState::PlayersTurn;
  // Asked first so that the long list of fields is not built when nobody records the run.
  if (GetEngine().traceSink != nullptr) {
    const TileManager* at = hero->CurrentTile();
    GetEngine().Trace("turn", {{"hero", static_cast<long long>(currentActivePlayerIndex)},
                               {"tile", at != nullptr ? at->Cell() : TraceCell{-1, -1}},
                               {"movementRate", static_cast<long long>(hero->MovementRate())},
                               {"steps", static_cast<long long>(hero->StepsLeft())},
                               {"treasure", hero->haveTreasure},
                               {"potions", static_cast<long long>(hero->potionCount)},
                               {"antidotes", static_cast<long long>(hero->antidoteCount)},
                               {"scrolls", static_cast<long long>(hero->nullMagicCount)},
                               {"torches", static_cast<long long>(hero->torchCount)},
                               {"poison", static_cast<long long>(hero->poisonStatus)},
                               {"knightCooldown", static_cast<long long>(hero->knightAbilityCD)},
                               {"barbarianCooldown", static_cast<long long>(hero->barbarianAbilityCD)},
                               {"spellsCast", static_cast<long long>(hero->mageAbilityCounter)}});
  }
}

void SceneController::UseThiefAbility() {
  PlayerManager* hero = ActivePlayer();
  AudioManager::PlayThiefAbility();
  GH::ShowTutorial(thiefAbilityInfoPanel, "thiefAbilityInfoPanelShown", false, false);
  if (hero != nullptr) {
    hero->SpawnEffect(hero->thiefAbilityParticle);
    hero->SetFlag(hero->thiefAbilityAnimationTrigger, true);
  }
  SetStateText("mess_task_panel_thief_ability");
}

void SceneController::UseCommonAbility() {
  PlayerManager* hero = ActivePlayer();
  AudioManager::PlayThiefAbility();
  GH::ShowTutorial(commonAbilityInfoPanel, "commonAbilityInfoPanelShown", false, false);
  if (hero != nullptr) hero->SpawnEffect(hero->commonAbilityParticle);
  SetStateText("mess_task_panel_common_ability");
}

void SceneController::EndTurnButton() {
  AudioManager::PlayButtonClick();
  PlayerManager* hero = ActivePlayer();
  // Each accepted press shuts the button for a second, so a double click cannot skip two turns.
  if (hero == nullptr || !isSkipButtonInteractable) return;
  if (currentState == GameState::UseAbility) {
    // The spell declined: the turn begins without it (the use offered stays spent).
    isSkipButtonInteractable = false;
    Invoke(GetNode(), 1.0, [this] { isSkipButtonInteractable = true; });
    // Set when the spell was offered; left on, it would keep the skip button refused for the whole
    // turn.
    hero->isMoving = false;
    GH::LightupAllTiles(false);
    SetStateText("mess_task_panel_player_turn");
    // The turn start runs a second time, but abilityWasUsed is still true, so it passes the spell
    // by and goes on to the ordinary start.
    currentState = GameState::StartPlayersTurn;
    CheckState();
    return;
  }
  if (currentState != GameState::PlayersTurn || hero->isMoving) return;
  isSkipButtonInteractable = false;
  Invoke(GetNode(), 1.0, [this] { isSkipButtonInteractable = true; });
  const GameController* game = GameController::Instance();
  GetEngine().GetAnalytics().LogEvent(
      "SkipButtonPressed",
      {{std::string(analytics::kParamLevel), static_cast<long long>(game != nullptr ? game->currentModeLevelID : 0)}});
  // Traced before the step count is filled, or stepsLeft would no longer tell what was given up.
  GetEngine().Trace("skip", {{"hero", static_cast<long long>(currentActivePlayerIndex)},
                             {"stepsLeft", static_cast<long long>(hero->StepsLeft())}});
  // Skipping means using up the steps: with the count at the starting rate, CheckState finds the
  // turn finished and moves on as after a last step.
  hero->CurrentStep(hero->movementRateAtTheStartOfTurn);
  CheckState();
}

void SceneController::SpeedUpButoon(bool value) {
  // Keeps the player's choice apart from the engine's time scale, which the end of a run resets on
  // its own.
  isSpeedUp = value;
  GetEngine().SetTimeScale(value ? 2.0F : 1.0F);
  SetShown(speedDownButton, value);
  SetShown(speedUpButton, !value);
}

void SceneController::ShowDialogPanel(std::string_view dialogText, std::string_view buttonText) {
  Node* panel = dialogPanel.Get();
  if (panel == nullptr || showEndScreen) return;
  panel->SetActive(true);
  GetTranslatedText(panel->FindChild("DialogText"), dialogText);
  GetTranslatedText(panel->FindChild("ButtonText"), buttonText);
}

void SceneController::ShowHeroInfoPanel() { SetShown(heroInfoPanel, true); }

Routine SceneController::TutorialRevive() {
  // The frame's wait lets the CheckState call that started this routine return before the one
  // below begins. After it the first hero is restored much as in ResurrectPlayer, and again the
  // state is set before the call.
  co_await NextFrame();
  if (playerManager.empty()) co_return;
  PlayerManager& hero = *playerManager[0];
  hero.isDead = false;
  hero.MovementRate(4);
  hero.CurrentStep(0);
  hero.GetNode().SetActive(true);
  outcome = RunOutcome::Running;
  currentState = GameState::StartPlayersTurn;
  CheckState();
}

Routine SceneController::GhostInSecondTutorial() {
  if (ghostManager == nullptr) co_return;
  GhostManager& g = *ghostManager;
  // Ties the routine to the ghost's node, so that `g` is not used after a wait during which the
  // ghost was destroyed.
  co_await EndWhenDestroyed(g.GetNode());
  AudioManager::PlayGhostWokeUp();
  if (Node* icon = g.ghostIcon.Get(); icon != nullptr && icon->Parent() != nullptr) icon->Parent()->SetActive(true);
  g.isGhostActive = true;
  SetShown(skipButton, true);
  if (Node* model = g.ghostModel.Get(); model != nullptr && !g.awakeAnimationTrigger.empty()) {
    if (Animator* a = model->GetAnimator()) a->SetTrigger(g.awakeAnimationTrigger);
  }
  SpawnEffect(GetEngine(), g.awakeParticle, g.GetNode().Position());
  CenterCamera(0.1, ghost.Get());
  co_await Wait(1.5);
  // The state stays Wait until the player closes this hint (it hands the turn to the ghost).
  GH::ShowTutorial(weaponIsUselessInfoPanel, "weaponIsUselessInfoPanelShown", false, true);
}

// The ghost's goal while all heroes are at home. Outside the second tutorial that is the tile it
// is already on, which MoveGhost takes as staying put.
TileManager* SceneController::GuardedTile() {
  TileManager* here = ghostManager != nullptr ? ghostManager->CurrentTile() : nullptr;
  if (!InSecondTutorialRun() || here == nullptr) return here;
  // In the second tutorial it flies back to its lair, so that waiting at home frees the doorway.
  TileManager* lair = LairTile();
  return lair != nullptr ? lair : here;
}

TileManager* SceneController::LairTile() const {
  for (int i = 0; i < tilesMatrix.Size(); ++i) {
    for (int j = 0; j < tilesMatrix.Size(); ++j) {
      TileManager* t = tilesMatrix.At(i, j);
      if (t != nullptr && t->isStartGhostTile) return t;
    }
  }
  return nullptr;
}

bool SceneController::AnyTileForClairvoyance() const {
  for (int i = 0; i < tilesMatrix.Size(); ++i) {
    for (int j = 0; j < tilesMatrix.Size(); ++j) {
      const TileManager* t = tilesMatrix.At(i, j);
      if (t != nullptr && !t->isClairvoyanceUsed) return true;
    }
  }
  return false;
}

TileManager* SceneController::FindClosestPlayer() {
  for (PlayerManager* hero : playerManager) {
    // A hero with the treasure is hunted wherever he is; distance counts just when nobody carries
    // it.
    if (hero->haveTreasure) return hero->CurrentTile();
  }
  const TileManager* at = ghostManager != nullptr ? ghostManager->CurrentTile() : nullptr;
  int best = 100;
  std::size_t closest = 0;
  for (std::size_t i = 0; i < playerManager.size(); ++i) {
    const PlayerManager* hero = playerManager[i];
    const TileManager* t = hero->CurrentTile();
    if (hero->isDead || t == nullptr || at == nullptr) continue;
    // Rows plus columns, although the ghost itself may fly diagonally: from x 1, z 3 to x 4, z 1
    // this is 3 + 2 = 5. The strict comparison below lets the lower index win a tie.
    const int d = std::abs(t->x - at->x) + std::abs(t->z - at->z);
    if (d < best) {
      best = d;
      closest = i;
    }
  }
  return playerManager.empty() ? nullptr : playerManager[closest]->CurrentTile();
}

// Does more than its result shows: it turns the ghost and already makes the next tile its current
// one, while the node stands where it was. The returned point is one unit per shift from the
// node's position, rows along z and columns along x, at height 0.
glm::vec3 SceneController::SetTargetDirection(float angle, int rowShift, int columnShift) {
  Node& ghostNode = ghostManager->GetNode();
  ghostNode.SetLocalEuler(glm::vec3(0.0F, angle, 0.0F));
  const TileManager* from = ghostManager->CurrentTile();
  ghostManager->CurrentTile(tilesMatrix.At(from->z + rowShift, from->x + columnShift));
  const glm::vec3 p = ghostNode.Position();
  return {p.x + static_cast<float>(columnShift), 0.0F, p.z + static_cast<float>(rowShift)};
}

// Plays one step of the ghost's turn, strike included, and then hands the turn on. A turn of
// several steps is several runs of this routine, with CheckState starting each.
Routine SceneController::MoveGhost(TileManager* target) {
  if (ghostManager == nullptr || target == nullptr || ghostManager->CurrentTile() == nullptr) co_return;
  GhostManager& g = *ghostManager;
  co_await EndWhenDestroyed(g.GetNode());  // the flight keeps the ghost and its model at hand
  Node& ghostNode = g.GetNode();
  Animator* animator = g.ghostModel ? g.ghostModel->GetAnimator() : nullptr;
  auto flag = [&](bool on) {
    if (animator != nullptr && !g.flyAnimationTrigger.empty()) animator->SetFlag(g.flyAnimationTrigger, on);
  };
  // The flight to a point, a frame at a time.
  auto flyTo = [&ghostNode, &engine = GetEngine()](glm::vec3 point) {
    return EachFrameUntil([&ghostNode, &engine, point] {
      return MoveTowards(ghostNode, point, kGhostSpeed * static_cast<float>(engine.DeltaTime()));
    });
  };
  // The icons change size once a turn, so a second step must not trigger it again.
  if (g.currentStep == 0) SwapIconsFor(true);

  if (g.CurrentTile() == target) {
    GetEngine().Trace("ghostStep", {{"from", target->Cell()}, {"to", target->Cell()}});
    // Staying gives up the steps still left: the test near the end then finds the full count and
    // closes the turn.
    g.currentStep = g.ghostSpeed;  // it stays: the turn is over
    co_await Wait(1.0);
  } else {
    // Two counters: this one goes on over the turns and times the tutorial hints, while
    // g.currentStep goes back to 0 when the ghost's turn ends.
    currentGhostStep += 1;
    g.currentStep += 1;
    // Kept here because SetTargetDirection replaces the ghost's current tile.
    TileManager* from = g.CurrentTile();
    from->isCurrentGhostTile = false;
    const int dx = target->x - from->x;
    const int dz = target->z - from->z;
    float angle = 0.0F;
    int rowShift = 0;
    int columnShift = 0;
    // The ghost flies diagonally until it shares a row or column with the target, then straight.
    // With dx = 2 and dz = -3 it takes column +1, row -1 and an angle of 135, and needs three
    // steps in all. Both differences being 0 was dealt with above.
    if (dz == 0) {
      angle = dx > 0 ? 90.0F : 270.0F;
      columnShift = dx > 0 ? 1 : -1;
    } else if (dx == 0) {
      angle = dz > 0 ? 0.0F : 180.0F;
      rowShift = dz > 0 ? 1 : -1;
    } else {
      rowShift = dz > 0 ? 1 : -1;
      columnShift = dx > 0 ? 1 : -1;
      angle = dx > 0 ? (dz > 0 ? 45.0F : 135.0F) : (dz < 0 ? 225.0F : 315.0F);
    }
    const glm::vec3 targetPoint = SetTargetDirection(angle, rowShift, columnShift);
    // During the flight a CheckState from elsewhere does nothing, so no second step can start.
    currentState = GameState::Wait;
    AudioManager::PlayGhostMove(true);
    flag(true);
    TileManager* to = g.CurrentTile();
    to->isCurrentGhostTile = true;
    GetEngine().Trace("ghostStep", {{"from", from->Cell()}, {"to", to->Cell()}});

    // The field holds the number of the hero on the tile; a negative value means there is none.
    if (to->isCurrentPlayerTile < 0) {
      co_await flyTo(targetPoint);
    } else {
      // The strike: three quarters of the way, then the hero is sent home.
      const glm::vec3 start = ghostNode.Position();
      const glm::vec3 partWay = start + 0.75F * (targetPoint - start);
      co_await flyTo(partWay);
      flag(false);
      AudioManager::PlayGhostMove(false);
      co_await Wait(0.1);
      ghostNode.SetPosition(partWay);
      // Read before the tile is cleared below. Not negative in this branch, so the cast keeps the
      // value; the size test covers a number beyond the list.
      const auto struckIndex = static_cast<std::size_t>(to->isCurrentPlayerTile);
      PlayerManager* struck = struckIndex < playerManager.size() ? playerManager[struckIndex] : nullptr;
      GetEngine().Trace(
          "strike", {{"hero", static_cast<long long>(to->isCurrentPlayerTile)}, {"tile", to->Cell()}, {"by", "ghost"}});
      g.MakeGhostVisible();
      AudioManager::PlayGhostAtack();
      if (animator != nullptr && !g.atackAnimationTrigger.empty()) animator->SetTrigger(g.atackAnimationTrigger);
      to->isCurrentPlayerTile = -1;
      if (struck != nullptr) {
        // From here the routine also depends on the hero's node, which it uses across several
        // waits.
        co_await EndWhenDestroyed(struck->GetNode());
        if (TileManager* t = struck->CurrentTile()) t->LightupAdjancedTiles(*t, false);
        struck->SetTrigger(struck->takeDamageFromGhoustAnimationTrigger);
        struck->SpawnEffect(struck->bloodParticle);
        co_await Wait(0.2);
        struck->SpawnEffect(struck->bloodParticle);
        co_await Wait(0.2);
        struck->SpawnEffect(struck->bloodParticle);
        co_await Wait(0.9);
        const GameController* game = GameController::Instance();
        if (game != nullptr && game->currentMode == GameMode::Medium) {
          GH::ShowTutorial(takeDamageFromGhostInfoPanel, "takeDamageFromGhostInfoPanelShown", false, false);
        }
        if (Node* model = struck->currentHeroModel.Get()) {
          model->SetLocalEuler(glm::vec3(0.0F));
          model->SetLocalPosition(glm::vec3(0.0F));
        }
        // The hero leaves before the ghost flies the last quarter, so the two do not end up on the
        // same tile.
        struck->BackHome();
      }
      flag(true);
      co_await flyTo(targetPoint);
    }
    flag(false);
    // The second tutorial teaches the skip right after its strike, with the ghost in the doorway.
    const int skipHintStep = InSecondTutorialRun() ? 1 : 2;
    if (currentGhostStep == skipHintStep) {
      GH::ShowTutorial(skipButtonInfoPanel, "skipButtonInfoPanelShown", false, true);
    }
  }

  // With a speed of 2 the first step leaves the count at 1 and brings another GhostTurn; the
  // second makes it 2 and the heroes are next.
  if (g.currentStep < g.ghostSpeed) {
    currentState = GameState::GhostTurn;  // another step, with a fresh target
  } else {
    if (currentActivePlayerIndex != -1) SetStateText("mess_task_panel_player_turn");
    g.currentStep = 0;
    SetShown(g.backgroundIcon, false);
    currentState = GameState::StartPlayersTurn;
    SwapIconsFor(false);
  }
  // Comes last because it may start the next step or turn before it returns; icons, counter and
  // state have to be settled by then.
  CheckState();
}

namespace {
// 25 changes of 0.005 add 0.125 to the ghost's icon frame and take as much from the hero's; the
// end of the ghost's turn reverses both.
constexpr int kIconSwapFrames = 25;
constexpr float IconScaleChange(bool isGhostTurn) { return isGhostTurn ? 0.005F : -0.005F; }
}  // namespace

void SceneController::SwapIconsFor(bool isGhostTurn) {
  if (GetEngine().isDrawn) {
    StartRoutine(SwapIcons(isGhostTurn));
    return;
  }
  // Frame by frame all the same, so a window taking over shows the very sizes it would have shown.
  ScaleTurnIcons(IconScaleChange(isGhostTurn), kIconSwapFrames);
}

Routine SceneController::SwapIcons(bool isGhostTurn) {
  for (int frame = 0; frame < kIconSwapFrames; ++frame) {
    ScaleTurnIcons(IconScaleChange(isGhostTurn));
    // No wait after the last change, so the routine ends in the frame that made it.
    if (frame < kIconSwapFrames - 1) co_await NextFrame();
  }
}

// The two frames move in opposite directions by the same amount. On the hero's side it is the
// first hero's frame that is scaled, whoever is active, and a frame that is missing is left out.
void SceneController::ScaleTurnIcons(float change, int frames) {
  Node* ghostFrame = nullptr;
  if (ghostManager != nullptr) {
    if (Node* icon = ghostManager->ghostIcon.Get(); icon != nullptr) ghostFrame = icon->Parent();
  }
  Node* heroFrame = nullptr;
  if (!playerManager.empty()) {
    if (Node* icon = playerManager[0]->playerIcon.Get(); icon != nullptr) heroFrame = icon->Parent();
  }
  // Frame by frame, each step added on its own: the sums round as a frame's change at a time does.
  for (int frame = 0; frame < frames; ++frame) {
    if (ghostFrame != nullptr) ghostFrame->SetLocalScale(ghostFrame->LocalScale() + glm::vec3(change));
    if (heroFrame != nullptr) heroFrame->SetLocalScale(heroFrame->LocalScale() - glm::vec3(change));
  }
}

}  // namespace cw
