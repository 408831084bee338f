/*
 * Keeps one hero's figures and mirrors them on the HUD: the movement rate, which is both health
 * and the source of the step budget, the bonuses carried, the treasure and the tile stood on. Harm
 * enters through TakeDamage, passes through the MovementRate setter and ends in a shorter bar, a
 * drunk potion or PlayerDie. Placing a hero with the CurrentTile setter can start a fight, whose
 * loser goes through BackHome and so back into TakeDamage. The SceneController is shared by the
 * heroes and holds score, game state, outcome and treasure node. Awake must come before Start,
 * because Start's inventory width depends on the class chosen there.
 */
#include "board/PlayerManager.h"

#include <algorithm>

#include "board/CameraZoomAndScroll.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/Translation.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace {
constexpr float kStepBarPixels = 17.0F;    // one point of movement rate
constexpr int kFallsAt = 3;                // a movement rate this low or lower is a fall
constexpr float kInventoryPixels = 60.0F;  // one entry of the inventory strip
}  // namespace

void PlayerManager::Awake() {
  GameController* game = GameController::Instance();
  if (game == nullptr) {
    GetEngine().log.Error("PlayerManager: no game state; the hero keeps its layout figures");
    return;
  }
  playerClass_ = game->currentPlayerClass;
  const Character& record = game->GetCharacterByPlayerClass(playerClass_);
  // Set before anything is drawn: the bar widths, the slider fraction and the missing part are all
  // measured against this figure.
  startMovementRate = record.MovementRate();
  MovementRate(startMovementRate);
  movementRateAtTheStartOfTurn = startMovementRate;
  const auto classIndex = static_cast<std::size_t>(record.ClassIndex());
  // A negative class index becomes a huge unsigned value, so this one comparison rejects both ends
  // of the range.
  if (classIndex < heroModel.size()) {
    currentHeroModel = heroModel[classIndex];
    SetShown(currentHeroModel, true);
  }
  if (Node* model = currentHeroModel.Get()) {
    auto find = [&](const char* name, Ref<Node>& field, bool hide) {
      field = model->FindInSubtree(name);
      if (hide) SetShown(field, false);
    };
    // Torches start hidden, while weapons are only looked up and stay as the model shows them.
    find("torchL", leftHandTorch, true);
    find("torchR", rightHandTorch, true);
    find("weaponL", leftHandWeapon, false);
    find("weaponR", rightHandWeapon, false);
  }
  if (playerClass_ == PlayerClass::Knight) SetShown(blockImage, true);
  if (playerClass_ == PlayerClass::Mage) {
    SetText(clairvoyanceAbilityCounterText, std::to_string(game->mage.SpecialAbilityParameter()));
    SetShown(clairvoyanceImage, true);
  }
  if (playerClass_ == PlayerClass::Barbarian) SetShown(regenerationImage, true);
  if (classIndex < heroIcon.size()) {
    if (Node* icon = playerIcon.Get(); icon != nullptr && icon->GetUi() != nullptr) {
      icon->GetUi()->sprite = heroIcon[classIndex];
    }
  }
  SetSliderSize();
  currentStep = 0;
  ChangeStep(movementRateAtTheStartOfTurn);
  damageRatio = record.DamageRatio();
}

// Hands out the bonuses chosen for the run. The flags are references into the GameController and
// are cleared as they are used, so a hero whose Start runs later finds them false and gets
// nothing.
void PlayerManager::Start() {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  auto take = [&](bool& flag, int& count, const Ref<Node>& image, const Ref<Node>& text) {
    if (!flag) return;
    count = 1;
    flag = false;
    SetShown(image, true);
    SetText(text, "1");
  };
  take(game->startWithBonus1, potionCount, healBonusImage, healBonusText);
  take(game->startWithBonus2, antidoteCount, antidoteBonusImage, antidoteBonusText);
  take(game->startWithBonus3, nullMagicCount, scrollBonusImage, scrollBonusText);
  take(game->startWithBonus4, torchCount, torchBonusImage, torchBonusText);
  // Comes after the four calls because the strip's width is counted from the totals they set.
  ChangeInventorySize();
}

// The cause is kept in a field only for the length of this call, where the trace and PlayerDie
// read it. It then returns to "other", which is what a direct call to the MovementRate setter
// reports.
void PlayerManager::TakeDamage(int amount, std::string_view cause) {
  harmCause_ = cause;
  MovementRate(movementRate - amount);
  harmCause_ = "other";
}

// The single path for a changed rate. The cooldown and trace compare against the old rate, so the
// field is assigned only after them. The fall check runs even when the value is unchanged.
void PlayerManager::MovementRate(int value) {
  GameController* game = GameController::Instance();
  if (value < movementRate && playerClass_ == PlayerClass::Barbarian && game != nullptr) {
    barbarianAbilityCD = game->barbarian.SpecialAbilityParameter();  // any loss restarts the cooldown
  }
  if (value != movementRate) {
    if (value < movementRate) {
      GetEngine().Trace("damage", {{"hero", static_cast<long long>(playerIndex)},
                                   {"from", static_cast<long long>(movementRate)},
                                   {"to", static_cast<long long>(value)},
                                   {"cause", harmCause_}});
    } else {
      GetEngine().Trace("heal", {{"hero", static_cast<long long>(playerIndex)},
                                 {"from", static_cast<long long>(movementRate)},
                                 {"to", static_cast<long long>(value)}});
    }
  }
  movementRate = value;
  if (value > kFallsAt) {
    // With a start rate of 7 and a value of 5, two points are missing and the strip is 34 pixels
    // wide.
    SetWidth(missingHPFill, kStepBarPixels * static_cast<float>(startMovementRate - value));
    return;
  }
  // Down: counted whether or not a potion saves the hero.
  SceneController* scene = SceneController::Instance();
  if (scene != nullptr) {
    scene->deathCounter += 1;
    GetTranslatedText(scene->stepText.Get(), "game_objective_death_plural", std::to_string(scene->deathCounter));
  }
  if (potionCount <= 0) {
    PlayerDie();
    return;
  }
  if (scene != nullptr) {
    scene->SetStateText("mess_task_panel_heal_use");
    GameplayHelpFunctions::ShowTutorial(scene->pikeWithBonusInfoPanel, "pikeWithBonusInfoPanel", false, false);
  }
  GetEngine().GetAnalytics().LogEvent("UsePotion");
  GetEngine().Trace("potion", {{"hero", static_cast<long long>(playerIndex)}});
  // One point above the falling limit. Written straight to the field, so the rescue records no
  // "heal" and does not run the setter a second time.
  movementRate = 4;
  currentStep = 0;  // the step budget of the turn stays as it was
  ChangeStep(movementRateAtTheStartOfTurn);
  potionCount -= 1;
  GameplayHelpFunctions::RemovePoison();
  SpawnEffect(buffParticle);
  if (potionCount == 0) SetShown(healBonusImage, false);
  SetText(healBonusText, std::to_string(potionCount));
  ChangeStep(movementRate);
}

// Takes the steps already spent, while the display shows those left: with a budget of 7 and a
// value of 2 it shows 5.
void PlayerManager::CurrentStep(int value) {
  currentStep = value;
  ChangeStep(movementRateAtTheStartOfTurn - value);
}

// Records the tile first, since Fight reads it back to claim it for a winning newcomer. When a
// fight starts, the tile's own occupant index is left alone here and Fight settles it. Without
// treasure on either side there is no fight, and the newcomer's index simply replaces the other
// one. A null tile only clears the hero's place.
void PlayerManager::CurrentTile(TileManager* tile) {
  currentTile = tile;
  if (tile == nullptr) return;
  const int there = tile->isCurrentPlayerTile;
  SceneController* scene = SceneController::Instance();
  if (there >= 0 && there != playerIndex && scene != nullptr &&
      static_cast<std::size_t>(there) < scene->playerManager.size()) {
    PlayerManager* other = scene->playerManager[static_cast<std::size_t>(there)];
    if (other != nullptr && (haveTreasure || other->haveTreasure)) {
      Fight(*this, *other);
      return;
    }
  }
  tile->isCurrentPlayerTile = playerIndex;
}

// Changes the display only and leaves currentStep alone. The slider is a fraction of the start
// rate, not of this turn's budget: 3 steps with a start rate of 6 fill half of it.
void PlayerManager::ChangeStep(int step) {
  if (Node* slider = stepSlider.Get(); slider != nullptr && slider->GetUi() != nullptr) {
    slider->GetUi()->value =
        startMovementRate > 0 ? static_cast<float>(step) / static_cast<float>(startMovementRate) : 0.0F;
  }
  // A negative remainder is shown as 0.
  SetText(stepCountText, std::to_string(std::max(step, 0)));
  SetWidth(missingHPFill, kStepBarPixels * static_cast<float>(startMovementRate - movementRate));
}

// For a start rate of 7 the bar is 119 pixels wide, its background 182, and the mark sits at 3/7,
// about 0.43. A start rate of 3 or less gets -1, outside the bar's 0 to 1 range.
void PlayerManager::SetSliderSize() {
  const float s = kStepBarPixels * static_cast<float>(startMovementRate);
  SetWidth(stepSlider, s);
  SetWidth(sliderBG, s + 63.0F);
  SetWidth(sliderBG2, s);
  SetWidth(sliderLine, s);
  // A part a point, and the line the lost points must not reach.
  if (Node* slider = stepSlider.Get(); slider != nullptr && slider->GetUi() != nullptr) {
    slider->GetUi()->segments = startMovementRate;
    slider->GetUi()->mark =
        startMovementRate > kFallsAt ? static_cast<float>(kFallsAt) / static_cast<float>(startMovementRate) : -1.0F;
  }
}

// Counts kinds, not pieces: poison and two potions make two entries, so the panel is 140 pixels
// wide. Call it again after changing anything counted here, or the panel keeps its old width.
void PlayerManager::ChangeInventorySize() {
  const GameController* game = GameController::Instance();
  const int mageUses = game != nullptr ? game->mage.SpecialAbilityParameter() : 0;
  // The Knight's ability takes a place only while its cooldown is 0, and the Mage's until the
  // counter equals the allowed uses.
  const int n = (isPoisoned ? 1 : 0) + (haveTreasure ? 1 : 0) + (playerClass_ == PlayerClass::Barbarian ? 1 : 0) +
                (playerClass_ == PlayerClass::Knight && knightAbilityCD == 0 ? 1 : 0) +
                (playerClass_ == PlayerClass::Mage && mageAbilityCounter != mageUses ? 1 : 0) +
                (antidoteCount != 0 ? 1 : 0) + (torchCount != 0 ? 1 : 0) + (nullMagicCount != 0 ? 1 : 0) +
                (potionCount != 0 ? 1 : 0);
  if (n == 0) {
    SetShown(inventoryPanel, false);
    return;
  }
  SetShown(inventoryPanel, true);
  SetWidth(inventoryPanel, kInventoryPixels * static_cast<float>(n) + 20.0F);
}

// Runs inside TakeDamage when harm brought the hero down, so harmCause_ still names the real
// reason when it is copied to the scene. The whole budget is marked as spent, and isDead is what
// BackHome tests after its damage.
void PlayerManager::PlayerDie() {
  GetEngine().Trace("fall", {{"hero", static_cast<long long>(playerIndex)}, {"cause", harmCause_}});
  if (SceneController* scene = SceneController::Instance()) scene->lossCause = harmCause_;
  AudioManager::PlayPlayerLose();
  currentStep = movementRateAtTheStartOfTurn;
  ChangeStep(0);
  isDead = true;
  GameplayHelpFunctions::RemovePoison();
  SetWidth(missingHPFill, kStepBarPixels * static_cast<float>(startMovementRate - movementRate));
  ChangeInventorySize();
  GetNode().SetActive(false);
}

// player1 is the hero who just stepped onto the tile, player2 the one already there. Equal rolls
// go to player1. Treasure changes hands before the loser is sent home, because DropTreasure places
// it by the loser's current tile.
void PlayerManager::Fight(PlayerManager& player1, PlayerManager& player2) {
  AudioManager::PlayPlayersFight();
  Random& random = GetEngine().random;
  const int a = random.Range(1, 10);
  const int b = random.Range(1, 10);
  if (a >= b) {
    if (player2.haveTreasure) {
      player2.DropTreasure();
      player1.PickUpTreasure();
    }
    player1.CurrentStep(player1.MovementRate());
    // The CurrentTile setter left player2's index on the tile when it called the fight, so the
    // winner claims it here.
    if (TileManager* t = player1.CurrentTile()) t->isCurrentPlayerTile = player1.playerIndex;
    player2.BackHome();
  } else {
    if (player1.haveTreasure) {
      player1.DropTreasure();
      player2.PickUpTreasure();
    }
    // The tile needs no update in this case, as it still carries player2's index.
    player1.BackHome();
  }
}

// Only the hero's own start tile counts, the one BackHome marked on its first call.
void PlayerManager::CheckForEndGame() {
  const TileManager* tile = CurrentTile();
  if (haveTreasure && tile != nullptr && tile->isStartPlayerTile == playerIndex) GameEnd();
}

void PlayerManager::GameEnd() {
  AudioManager::PlayPlayerWin();
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  scene->showAnotherScreen = true;  // a win never offers a second life
  scene->currentState = GameState::End;
  scene->outcome = RunOutcome::Won;
  // Called last, so that it sees the state and outcome set above.
  scene->CheckState();
}

// The hero gives up the treasure in any case, but it is placed on the board only if there is a
// scene and a tile to put it on. The tutorial's lair overrides both the current and the previous
// tile.
void PlayerManager::DropTreasure() {
  AudioManager::PlayPickUpTreasure();
  haveTreasure = false;
  didPickUpTreasureInPortal = false;  // nothing is carried any more
  ChangeInventorySize();
  SetShown(treasureIcon, false);
  TileManager* drop = CurrentTile();
  // A pike tile keeps nothing: the treasure falls back where the hero came from.
  if (drop != nullptr && drop->pikes && previousTile) drop = previousTile.Get();
  SceneController* scene = SceneController::Instance();
  // In the second tutorial the ghost takes it back to its lair: dropped in the
  // doorway beside that lair, the ghost guarding it would keep the hero in for good.
  if (scene != nullptr && scene->InSecondTutorialRun()) {
    if (TileManager* lair = scene->LairTile()) drop = lair;
  }
  if (drop == nullptr || scene == nullptr) return;
  GetEngine().Trace(
      "treasure",
      {{"action", "dropped"}, {"hero", static_cast<long long>(playerIndex)}, {"tile", TraceCell{drop->z, drop->x}}});
  if (Node* t = scene->treasure.Get()) {
    t->SetPosition(glm::vec3(static_cast<float>(drop->x), 0.0F, static_cast<float>(drop->z)));
  }
  drop->isCurrentTreasureTile = true;
}

// Only starts the pick-up: haveTreasure turns true about a second later, in the coroutine, so code
// running right after this call still sees the hero without it.
void PlayerManager::PickUpTreasure() {
  SceneController* scene = SceneController::Instance();
  if (scene != nullptr) {
    scene->SetStateText("mess_task_panel_tresure_pickup");
    SetShown(scene->treasure, true);
  }
  StartRoutine(PickTreasureCoroutine());
}

Routine PlayerManager::PickTreasureCoroutine() {
  if (SceneController* scene = SceneController::Instance()) {
    scene->currentState = GameState::Wait;
  } else {
    co_return;
  }
  co_await Wait(1.0);
  SceneController* scene = SceneController::Instance();  // fetched again after the wait
  if (scene == nullptr) co_return;
  SpawnEffect(treasureParticle);
  scene->stepWhenPickUpTreasure = scene->StepCountForLeaderboard();
  haveTreasure = true;
  if (const TileManager* tile = CurrentTile()) {
    GetEngine().Trace(
        "treasure",
        {{"action", "taken"}, {"hero", static_cast<long long>(playerIndex)}, {"tile", TraceCell{tile->z, tile->x}}});
  }
  ChangeInventorySize();
  scene->totalScore += 10;
  SetShown(treasureIcon, true);
  if (TileManager* tile = CurrentTile()) tile->isCurrentTreasureTile = false;
  // From a rate of 7 this is 3 points of harm, leaving 4, one above a fall. At 4 already the
  // amount is 0 and nothing is traced.
  TakeDamage(movementRate - 4, "treasure");  // carrying it leaves the hero at the lowest living rate
  SetShown(backgroundIcon, false);
  // Taking the treasure uses up the rest of the turn's steps.
  currentStep = movementRateAtTheStartOfTurn;
  ChangeStep(0);
}

// Serves two cases, told apart by the mark on the home tile: the first call only makes it the
// start tile, and later ones are a capture that costs score and health.
void PlayerManager::BackHome() {
  SetShown(backgroundIcon, false);
  // Remembered now because DropTreasure clears the flag, and the cause of the harm below depends
  // on it. The drop itself must come before the move, or the treasure would land at home.
  const bool carried = haveTreasure;
  if (haveTreasure) DropTreasure();
  TileManager* homeTile = home.Get();
  if (homeTile == nullptr) {
    GetEngine().log.Error("PlayerManager: the hero has no home tile to go back to");
    return;
  }
  CurrentTile(homeTile);
  SceneController* scene = SceneController::Instance();
  if (homeTile->isStartPlayerTile == playerIndex) {
    const int power = scene != nullptr && scene->ghostManager != nullptr ? scene->ghostManager->ghostPower : 0;
    // A ghost power of 2 costs 30 points, and with a damage ratio of 1 the hero loses 3 from the
    // rate.
    if (scene != nullptr) scene->totalScore -= power * 10 + 10;
    TakeDamage(damageRatio + power, carried ? "caughtWithTreasure" : "caught");
    if (scene != nullptr && scene->InSecondTutorialStage()) {
      GameplayHelpFunctions::ShowTutorial(scene->damageInfoPanel, "damageInfoPanelShown", false, true);
    }
    // A hero who fell from this damage does not trigger the check here.
    if (!isDead && scene != nullptr) scene->CheckState();
  } else {
    homeTile->isStartPlayerTile = playerIndex;  // the first time: this is the start tile
  }
  homeTile->isCurrentPlayerTile = playerIndex;
  GetNode().SetPosition(homeTile->Center());
}

// Moves the figure and the camera only; currentTile and the tile's occupant index are not touched.
// With no target given, the camera picks its subject after the 0.1 second wait.
void PlayerManager::PortalHome(TileManager& tile) {
  SetShown(backgroundIcon, false);
  GetNode().SetPosition(tile.Center());
  if (CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance()) camera->CenterOnTarget(0.1, nullptr);
}

// The cw:: prefix is needed: inside the class the plain name finds this method and hides the free
// function.
void PlayerManager::SpawnEffect(const Template* effect) { cw::SpawnEffect(GetEngine(), effect, GetNode().Position()); }

// An empty name, a missing model or a model without an animator is passed over silently, so
// callers need not check for them. SetFlag below behaves the same way.
void PlayerManager::SetTrigger(const std::string& name) {
  if (name.empty()) return;
  if (Node* model = currentHeroModel.Get()) {
    if (Animator* animator = model->GetAnimator()) animator->SetTrigger(name);
  }
}

void PlayerManager::SetFlag(const std::string& name, bool value) {
  if (name.empty()) return;
  if (Node* model = currentHeroModel.Get()) {
    if (Animator* animator = model->GetAnimator()) animator->SetFlag(name, value);
  }
}

}  // namespace cw
