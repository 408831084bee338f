#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "board/TileManager.h"
#include "core/GameTypes.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace cw {

// One hero pawn: its movement rate (health and steps per turn at once), its
// step budget, the items it carries, its status effects and ability counters,
// the treasure, its home tile and its part of the level screen.
class PlayerManager final : public Behaviour {
 public:
  void Awake() override;
  void Start() override;

  int MovementRate() const { return movementRate; }
  void MovementRate(int value);
  // A loss of movement rate, named for the run's trace: "pikes", "poison", "caught" (by the
  // ghost), "caughtWithTreasure" or "treasure" (carrying it).
  void TakeDamage(int amount, std::string_view cause);
  int CurrentStep() const { return currentStep; }
  void CurrentStep(int value);
  TileManager* CurrentTile() const { return currentTile.Get(); }
  void CurrentTile(TileManager* tile);

  void ChangeStep(int step);
  void SetSliderSize();
  void ChangeInventorySize();
  void PlayerDie();
  void Fight(PlayerManager& player1, PlayerManager& player2);
  void CheckForEndGame();
  void GameEnd();
  void BackHome();
  void SetHome(TileManager& homeTile) { home = homeTile; }
  void PortalHome(TileManager& tile);
  void PickUpTreasure();
  void DropTreasure();
  Routine PickTreasureCoroutine();

  // Creates an effect at the hero (a null template is skipped).
  void SpawnEffect(const Template* effect);
  void SetTrigger(const std::string& name);
  void SetFlag(const std::string& name, bool value);
  int StepsLeft() const { return movementRateAtTheStartOfTurn - currentStep; }

  // Layout.
  std::vector<Ref<Node>> heroModel;
  Ref<Node> currentHeroModel;
  std::vector<Asset> heroIcon;
  Ref<Node> rightHandWeapon, leftHandWeapon, rightHandTorch, leftHandTorch;

  int startMovementRate = 0;
  int movementRateAtTheStartOfTurn = 0;
  int damageRatio = 0;
  int playerIndex = 0;
  Ref<TileManager> home;
  Ref<TileManager> previousTile;
  bool haveTreasure = false;
  bool isDead = false;
  bool isPoisoned = false;
  bool isMoving = false;
  bool didPickUpTreasureInPortal = false;
  int poisonStatus = 0;
  int knightAbilityCD = 0;
  int barbarianAbilityCD = 0;
  int mageAbilityCounter = 0;

  Ref<Node> playerIcon, treasureIcon, backgroundIcon;
  Ref<Node> stepSlider, sliderBG, sliderBG2, sliderLine, missingHPFill, inventoryPanel;
  Ref<Node> stepCountText;  // the steps left this turn, as a number beside the bar
  Ref<Node> healBonusImage, healBonusText, antidoteBonusImage, antidoteBonusText, scrollBonusImage, scrollBonusText,
      torchBonusImage, torchBonusText;
  Ref<Node> poisonImage, poisonStatusText, blockImage, clairvoyanceImage, clairvoyanceAbilityCounterText,
      regenerationImage;

  const Template *bloodParticle = nullptr, *poisonParticle = nullptr, *buffParticle = nullptr,
                 *knightAbilityParticle = nullptr, *mageAbilityParticle = nullptr, *rangerAbilityParticle = nullptr,
                 *thiefAbilityParticle = nullptr, *commonAbilityParticle = nullptr, *healBonusParticle = nullptr,
                 *antidoteBonusParticle = nullptr, *torchBonusParticle = nullptr, *scrollBonusParticle = nullptr,
                 *coinsBonusParticle = nullptr, *treasureParticle = nullptr;

  std::string walkAnimationTrigger, hitWallAnimationTrigger, takeDamageFromGhoustAnimationTrigger,
      getPoisonedAnimationTrigger, useTorchAnimationTrigger, useScrollAnimationTrigger, stuckInWebAnimationTrigger,
      knightBlockPikesAnimationTrigger, thiefAbilityAnimationTrigger, barbarianRegenerationAnimationTrigger,
      pickUpTreasureAnimationTrigger, pickUpBonusAnimationTrigger;

  int antidoteCount = 0, torchCount = 0, nullMagicCount = 0, potionCount = 0;

 private:
  int movementRate = 0;
  int currentStep = 0;
  Ref<TileManager> currentTile;
  PlayerClass playerClass_ = PlayerClass::Warrior;
  std::string_view harmCause_ = "other";  // what the loss now being applied comes from
};

}  // namespace cw
