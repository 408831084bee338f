// What lies on a tile: the ghost, the traps, the treasure and the pickups, and
// the items and abilities that act on them.
#include "board/PlayerManager.h"
#include "board/TileManager.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace GH = GameplayHelpFunctions;

namespace {
constexpr float kWalkSpeed = 2.0F;
constexpr float kWebSpeed = 1.0F;

GameController* Game() { return GameController::Instance(); }

// Without a GameController this answers false for every class, so class abilities stay off instead
// of reading a null pointer.
bool IsClass(PlayerClass c) {
  const GameController* game = Game();
  return game != nullptr && game->currentPlayerClass == c;
}

bool IsMode(GameMode m) {
  const GameController* game = Game();
  return game != nullptr && game->currentMode == m;
}

void LogEvent(std::string_view name) { Engine::Current().GetAnalytics().LogEvent(name); }

void TrapEvent(const char* type) {
  Engine::Current().GetAnalytics().LogEvent("GetIntoTrap", {{"TrapType", std::string(type)}});
}

// Hides the icon at zero but does not show it for a higher count; AddBonusToUI is what brings it
// back.
void SetCount(const Ref<Node>& image, const Ref<Node>& text, int count) {
  SetText(text, std::to_string(count));
  if (count == 0) SetShown(image, false);
}
}  // namespace

// --- The ghost ---

Routine TileManager::MoveToTileWithGhost(bool skipWalk) {
  // The routine quits if the scene and hero for the step can't be had. Later code reads them again
  // through a after each wait instead of keeping raw pointers, because a wait lets other code run
  // in between.
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (!skipWalk) {
    co_await WalkPartWay();
    StopWalkAnimation();
  }
  StepIntoGhostTile();
  // The waits spread two bursts of blood over the strike started just above, at 0.2 and 0.4
  // seconds, and the hero is sent home at 1.3.
  co_await Wait(0.2);
  a.hero->SpawnEffect(a.hero->bloodParticle);
  co_await Wait(0.2);
  a.hero->SpawnEffect(a.hero->bloodParticle);
  co_await Wait(0.9);
  if (IsMode(GameMode::Medium)) {
    GH::ShowTutorial(a.scene->takeDamageFromGhostInfoPanel, "takeDamageFromGhostInfoPanelShown", false, false);
  }
  isCurrentPlayerTile = -1;
  a.hero->BackHome();
  const int next = GH::GetNextActivePlayer();
  // The next hero is picked after BackHome, so the choice sees the state it leaves. With -1 the
  // ghost takes over; otherwise the turn passes on. CheckState comes last so that it runs with the
  // new state or index.
  if (next == -1) {
    a.scene->currentState = GameState::GhostTurn;
  } else {
    a.scene->currentActivePlayerIndex = next;
  }
  a.scene->CheckState();
}

// Plays the meeting: message, sound and animations. The caller goes on to BackHome for what
// follows. A scene without a ghost still gets the hero's side of it.
void TileManager::StepIntoGhostTile() {
  SceneController* scene = SceneController::Instance();
  GetEngine().Trace("strike", {{"hero", static_cast<long long>(currentIndex)}, {"tile", Cell()}, {"by", "hero"}});
  scene->SetStateText("mess_task_panel_ghost_damage");
  GetEngine().GetAnalytics().LogEvent("CatchedByGhost", {{"level", static_cast<long long>(scene->currentLevelID)}});
  GhostManager* ghost = scene->ghostManager;
  if (ghost != nullptr) {
    ghost->MakeGhostVisible();
    const float heroYaw = currentPlayer->GetNode().LocalEuler().y;
    // Turns the ghost to face the hero: a hero heading at 90 degrees gets a ghost at 270.
    ghost->GetNode().SetLocalEuler(glm::vec3(0.0F, heroYaw + 180.0F, 0.0F));
  }
  AudioManager::PlayGhostAtack();
  currentPlayer->SetTrigger(currentPlayer->takeDamageFromGhoustAnimationTrigger);
  if (ghost != nullptr && !ghost->atackAnimationTrigger.empty() && ghost->ghostModel) {
    if (Animator* a = ghost->ghostModel->GetAnimator()) a->SetTrigger(ghost->atackAnimationTrigger);
  }
}

// --- Pikes ---

Routine TileManager::MoveToTileWithPikeTrap(bool skipWalk) {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (!skipWalk) {
    co_await WalkOn(0.1);
    StopWalkAnimation();
  }
  ChangeLightning();
  StepIntoPikeTrap();
  // The block needs both the Knight class and a cooldown of 0; while the cooldown runs, a Knight
  // is hurt like the other classes.
  if (IsClass(PlayerClass::Knight) && a.hero->knightAbilityCD == 0) {
    UseKnightAbility();
  } else {
    StartRoutine(TakeDamageFromPikes());
  }
  // TakeDamageFromPikes runs alongside and deals its damage after 0.2 + 0.2 = 0.4 seconds, so this
  // half second lets the loss land before isDead is read. Stretching the blood bursts past 0.5
  // would let a dying hero go on to light tiles and take the treasure.
  co_await Wait(0.5);
  if (!a.hero->isDead) {
    LightupAdjancedTiles(*this, true);
    // The treasure may lie on the pikes. The hero already stands here, so the walk is skipped, and
    // returning before Finish leaves the end of the step to the treasure routine.
    if (isCurrentTreasureTile) {
      StartRoutine(MoveToTileWithTreasure(true));
      co_return;
    }
  }
  Finish();
}

// Runs whether the hit is blocked or not, so the trap event counts blocked pikes too. Nothing here
// clears isTrap, unlike with spent darts, a burnt web or a closed portal.
void TileManager::StepIntoPikeTrap() {
  TrapEvent("Pike");
  GH::MakeAllTrapsVisible(*this, true);
  if (Node* model = pikes.Get()) {
    model->ForEachInSubtree([](Node& n) {
      if (Animator* a = n.GetAnimator()) {
        a->enabled = true;  // the pikes spring
        a->SetTrigger("strike");
      }
    });
  }
  AudioManager::PlayPikeTrap();
}

// The message and the loss both use the hero's damageRatio: a ratio of 2 shows 2 and asks
// TakeDamage for 2. The score falls by 20 whatever the ratio.
Routine TileManager::TakeDamageFromPikes() {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  a.scene->SetStateCount("mess_task_panel_sawtrap_damage", a.hero->damageRatio);
  a.hero->SpawnEffect(a.hero->bloodParticle);
  co_await Wait(0.2);
  a.hero->SpawnEffect(a.hero->bloodParticle);
  co_await Wait(0.2);
  a.hero->SpawnEffect(a.hero->bloodParticle);
  a.scene->totalScore -= 20;
  GetEngine().Trace("trap", {{"kind", "pikes"}, {"tile", Cell()}, {"effect", "hit"}});
  a.hero->TakeDamage(a.hero->damageRatio, "pikes");
  GH::ShowTutorial(a.scene->damageInfoPanel, "damageInfoPanelShown", false, false);
  GH::ShowTutorial(a.scene->pikeInfoPanel, "pikeInfoPanelShown", false, false);
}

// --- Web ---

Routine TileManager::MoveToTileWithWebTrap(bool skipWalk) {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (!skipWalk) co_await WalkPartWay(0.1);
  GH::MakeAllTrapsVisible(*this, true);
  ChangeLightning();
  if (a.hero->torchCount > 0) {
    if (!skipWalk) StopWalkAnimation();
    GH::HideWeaponAndUseTorch(true, false);
    a.hero->SetTrigger(a.hero->useTorchAnimationTrigger);
    co_await Wait(0.25);
    // The burning takes eight waits of 0.1, about 0.8 seconds, and the wait below lasts 1.5, so
    // the web is gone before UseTorch sends the hero forward.
    StartRoutine(FireUpWeb());
    co_await Wait(1.5);
    GH::HideWeaponAndUseTorch(false, false);
    UseTorch(skipWalk);
    if (!skipWalk) {
      co_await HeroReaches(targetPosition, 0.1);
      StopWalkAnimation();
    }
    GH::ShowTutorial(a.scene->webWithBonusInfoPanel, "webWithBonusInfoPanelShown", false, false);
    if (!isCurrentGhostTile) LightupAdjancedTiles(*this, true);
    Finish();
    co_return;
  }
  if (!skipWalk) {
    StepInTheWeb();
    co_await HeroReaches(targetPosition, 0.1);
    StopWalkAnimation();
  }
  StuckInTheWeb();
  Finish();
}

// Pairs with StuckInTheWeb, which puts the pitch back to 1. The walk is only started here; the
// caller must wait for it before calling StuckInTheWeb, or the sound would change back in
// mid-walk.
void TileManager::StepInTheWeb() {
  SceneController* scene = SceneController::Instance();
  AudioManager::SetPlayerMovePitch(0.5F);
  StartRoutine(MovePlayerToTile(targetPosition, kWebSpeed));
  scene->SetStateText("mess_task_panel_webtrap");
  TrapEvent("Web");
  currentPlayer->SetTrigger(currentPlayer->stuckInWebAnimationTrigger);
  if (Node* model = web.Get(); model != nullptr && model->GetAnimator() != nullptr)
    model->GetAnimator()->SetTrigger("hold");
}

void TileManager::StuckInTheWeb() {
  SceneController* scene = SceneController::Instance();
  AudioManager::SetPlayerMovePitch(1.0F);
  scene->totalScore -= 10;
  GetEngine().Trace("trap", {{"kind", "web"}, {"tile", Cell()}, {"effect", "stuck"}});
  // Marks the whole budget as used: with 4 steps at the start of the turn, StepsLeft becomes 4 - 4
  // = 0.
  currentPlayer->CurrentStep(currentPlayer->movementRateAtTheStartOfTurn);  // the hero's turn is over
  GH::ShowTutorial(scene->webInfoPanel, "webInfoPanelShown", false, false);
}

// Burns the web by hiding its nodes bit by bit. The indexes follow the order in which the model's
// subtree is visited, so a rearranged model burns in another pattern. Indexes 3 and 9 go at once
// and seven pairs follow, 2 + 14 = 16 nodes; index 0 is left alone.
Routine TileManager::FireUpWeb() {
  AudioManager::PlayWebTrap();
  SetShown(fireParticles, true);
  std::vector<Node*> nodes;
  if (Node* model = web.Get()) model->ForEachInSubtree([&](Node& n) { nodes.push_back(&n); });
  auto hide = [&](std::size_t i) {
    if (i < nodes.size()) nodes[i]->SetActive(false);  // a smaller model just burns sooner
  };
  hide(3);
  hide(9);
  const std::size_t pairs[7][2] = {{1, 10}, {2, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15}, {8, 16}};
  for (const auto& pair : pairs) {
    co_await Wait(0.1);
    hide(pair[0]);
    hide(pair[1]);
  }
  co_await Wait(0.1);
}

// --- Poison darts ---

Routine TileManager::MoveToTileWithPoisonTrap(bool skipWalk) {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (!skipWalk) {
    co_await WalkOn();
    StopWalkAnimation();
    co_await Wait(0.1);
  }
  ShowPoisonTrap();
  ChangeLightning();
  co_await Wait(0.25);
  // A carried antidote keeps the poison off altogether, as GetPoisoned is not called and
  // poisonStatus does not change. Both branches clear the trap flags, so the darts work once.
  if (a.hero->antidoteCount <= 0) {
    GetPoisoned();
  } else {
    GH::ShowTutorial(a.scene->poisonWithBonusInfoPanel, "poisonWithBonusInfoPanelShown", false, false);
    GetEngine().Trace("trap", {{"kind", "poison"}, {"tile", Cell()}, {"effect", "antidote"}});
    UseAntidote();
  }
}

void TileManager::ShowPoisonTrap() {
  GH::MakeAllTrapsVisible(*this, true);
  if (Node* model = poison.Get()) {
    model->ForEachInSubtree([](Node& n) {
      if (Effect* e = n.GetEffect()) e->Play();
    });
  }
  AudioManager::PlayPoisonTrap();
}

void TileManager::GetPoisoned() {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = currentPlayer.Get();
  hero->SetTrigger(hero->getPoisonedAnimationTrigger);
  hero->SpawnEffect(hero->poisonParticle);
  TrapEvent("Poison");
  GH::ShowTutorial(scene->poisonInfoPanel, "poisonInfoPanelShown", false, false);
  hero->isPoisoned = true;
  hero->ChangeInventorySize();
  const int turns = GetEngine().random.Range(1, 3);
  GetEngine().Trace(
      "trap", {{"kind", "poison"}, {"tile", Cell()}, {"effect", "poisoned"}, {"turns", static_cast<long long>(turns)}});
  // The roll sets the price as well as the length: 2 turns cost 20 points.
  scene->totalScore -= 10 * turns;
  hero->poisonStatus += turns;  // added to any poisoning still running
  scene->SetStateCount("mess_task_panel_poisoned", turns);
  SetShown(hero->poisonImage, true);
  // The hero's panel shows the total, while the message above names the new turns only: with 1
  // turn left and a roll of 2, the panel says 3 and the message 2.
  SetText(hero->poisonStatusText, std::to_string(hero->poisonStatus));
  isTrap = false;  // the darts are spent; their model stays
  isPoisonDartsTrap = false;
}

// --- Portal ---

Routine TileManager::MoveToTileWithPortalTrap(bool skipWalk) {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (skipWalk) {
    a.scene->SetStateText("mess_task_panel_portal_to_portal");
  } else {
    co_await WalkPartWay(0.1);
  }
  GH::MakeAllTrapsVisible(*this, true);
  if (a.hero->nullMagicCount > 0) {
    StopWalkAnimation();
    // ClosePortal is started, not awaited, and begins its walk after 1.4 seconds. This routine
    // wakes at 1.25 and then waits for the hero to reach the target, which covers the last 0.15
    // and the walk itself.
    StartRoutine(ClosePortal());
    co_await Wait(1.25);
    co_await HeroReaches(targetPosition);
    StopWalkAnimation();
    co_await Wait(0.1);
    ChangeLightning();
    LightupAdjancedTiles(*this, true);
    if (isCurrentTreasureTile) StartRoutine(MoveToTileWithTreasure(true));
    co_return;  // the turn goes on through the closing's state check
  }
  if (!skipWalk) {
    co_await WalkOn();
    StopWalkAnimation();
    co_await Wait(0.1);
  } else {
    co_await Wait(0.5);
  }
  ChangeLightning();
  if (isCurrentTreasureTile) {
    // Must be set before the treasure routine gets to its end: it stops that routine from
    // switching to the ghost's turn while the throw is still to come.
    a.hero->didPickUpTreasureInPortal = true;
    StartRoutine(MoveToTileWithTreasure(true));
    // With the walk skipped, the pick-up waits 1.0 + 0.25 + 0.1 = 1.35 seconds, so 1.36 lets it
    // end just before the throw. If those waits change, this number must follow.
    co_await Wait(1.36);
  }
  StepIntoPortal();
}

// Throwing a hero does not use the portal up: its trap flags stay set here, and ClosePortal is
// what clears them.
void TileManager::StepIntoPortal() {
  SceneController* scene = SceneController::Instance();
  scene->SetStateText("mess_task_panel_portal");
  TrapEvent("Portal");
  if (Node* model = portal.Get(); model != nullptr && model->GetAnimator() != nullptr) {
    model->GetAnimator()->SetTrigger("throw");
  }
  TileManager* landing = GH::GetRandomTileForTeleport(*this, false);
  if (landing == nullptr) return;  // a board of one tile has nowhere to throw to
  AudioManager::PlayTeleportTrap();
  GetEngine().Trace("trap", {{"kind", "portal"}, {"tile", Cell()}, {"effect", "thrown"}, {"to", landing->Cell()}});
  scene->totalScore -= 10;
  currentPlayer->PortalHome(*landing);
  // The landing tile needs the hero before its routine starts, since a tile's step works on its
  // own currentPlayer. The routine belongs to the landing tile, not this one, and the hero arrives
  // there without walking.
  landing->currentPlayer = currentPlayer;
  landing->StartRoutine(landing->MovePlayer(true));
  GH::ShowTutorial(scene->portalInfoPanel, "portalInfoPanelShown", false, false);
}

// The scroll is paid for after its 1.4 second animation, not at the start. Then the portal goes,
// the count drops by one, and the walk begins that MoveToTileWithPortalTrap is waiting on.
Routine TileManager::ClosePortal() {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  a.hero->SetTrigger(a.hero->useScrollAnimationTrigger);
  GH::HideWeapon(true);
  AudioManager::PlayUseScroll();
  co_await Wait(1.4);
  GH::HideWeapon(false);
  SetShown(portal, false);
  a.scene->SetStateText("mess_task_panel_scroll_use");
  LogEvent("UseScroll");
  GetEngine().Trace("trap", {{"kind", "portal"}, {"tile", Cell()}, {"effect", "closed"}});
  PlayerManager& hero = *a.hero;  // no wait from here on
  hero.nullMagicCount -= 1;
  a.scene->totalScore += 10;
  hero.ChangeInventorySize();
  SetCount(hero.scrollBonusImage, hero.scrollBonusText, hero.nullMagicCount);
  isTrap = false;
  isPortalTrap = false;
  StartRoutine(MovePlayerToTile(targetPosition, kWalkSpeed));
  AudioManager::PlayPlayerMove(true);
  hero.SetFlag(hero.walkAnimationTrigger, true);
  GH::ShowTutorial(a.scene->portalWithBonusInfoPanel, "portalWithBonusInfoPanelShown", true, false);
}

// --- Treasure and pickups ---

Routine TileManager::MoveToTileWithTreasure(bool skipWalk) {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (!skipWalk) co_await WalkPartWay(0.1);
  a.hero->PickUpTreasure();
  // treasureOnTile is this tile's own model: on the ghost's starting tile it is shown for the
  // pick-up animation and hidden again after it.
  if (isStartGhostTile && treasureOnTile) SetShown(treasureOnTile, true);
  if (!skipWalk) {
    co_await WalkPartWay(0.1);  // three quarters of the way
    StopWalkAnimation();
  }
  ChangeLightning();
  GH::HideWeapon(true);
  a.hero->SetTrigger(a.hero->pickUpTreasureAnimationTrigger);
  co_await Wait(1.0);
  GH::HideWeapon(false);
  AudioManager::PlayPickUpTreasure();
  if (isStartGhostTile && treasureOnTile) SetShown(treasureOnTile, false);
  if (Node* model = a.scene->treasure.Get()) model->SetPosition(glm::vec3(100.0F));  // carried: out of sight
  co_await Wait(0.25);
  if (skipWalk) {
    co_await Wait(0.1);
  } else {
    AudioManager::PlayPlayerMove(true);
    a.hero->SetFlag(a.hero->walkAnimationTrigger, true);
    co_await WalkOn();
    StopWalkAnimation();
    co_await Wait(0.1);
  }
  // After a pick-up in a portal the state is left alone, because StepIntoPortal still has to throw
  // the hero on.
  if (!a.hero->didPickUpTreasureInPortal) {
    a.scene->currentState = GameState::GhostTurn;  // the treasure always ends the heroes' part of the cycle
    GH::ShowTutorial(a.scene->treasureInfoPanel, "treasureInfoPanelShown", true, true);
  }
}

Routine TileManager::MoveToTileWithBonus(bool skipWalk) {
  const StepActors a = co_await Actors();
  if (!a) co_return;
  if (!skipWalk) co_await WalkPartWay(0.1);
  GH::MakeAllTrapsVisible(*this, true);
  if (!skipWalk) {
    co_await WalkPartWay(0.1);  // three quarters of the way
    StopWalkAnimation();
  }
  ChangeLightning();
  AudioManager::PlayPickUpTreasure();
  GH::HideWeapon(true);
  a.hero->SetTrigger(a.hero->pickUpBonusAnimationTrigger);
  co_await Wait(1.2);
  GH::HideWeapon(false);
  // The rest of the walk runs beside the pick-up effects below. It is awaited just in the poisoned
  // case, where CheckState must not run before the hero arrives.
  if (!skipWalk) {
    a.hero->SetFlag(a.hero->walkAnimationTrigger, true);
    StartRoutine(MovePlayerToTile(targetPosition, kWalkSpeed));
    AudioManager::PlayPlayerMove(true);
  }
  GH::MakeAllTrapsVisible(*this, false);
  PlayerManager& hero = *a.hero;
  SceneController& scene = *a.scene;
  if (isAntidote) {
    const bool wasPoisoned = hero.isPoisoned;
    AddBonusToUI(hero.antidoteBonusImage, hero.antidoteBonusText);
    hero.SpawnEffect(hero.antidoteBonusParticle);
    GH::ShowTutorial(scene.antidoteBonusInfoPanel, "antidoteBonusInfoPanelShown", false, false);
    if (wasPoisoned) {
      // AddBonusToUI has just raised the count, so a hero with no antidote goes 0, 1, 0 and the
      // icon is hidden again, while one with 2 ends with 2. In the other order the count would
      // pass through -1.
      UseAntidote();  // the new antidote is spent at once and cures the poison
      RemovePoison();
      if (!skipWalk) co_await HeroReaches(targetPosition);
      a.scene->CheckState();  // through the reference: nothing raw is kept across the wait
    }
  } else if (isTorch) {
    hero.SpawnEffect(hero.torchBonusParticle);
    AddBonusToUI(hero.torchBonusImage, hero.torchBonusText);
    GH::ShowTutorial(scene.torchBonusInfoPanel, "torchBonusInfoPanelShown", false, false);
  } else if (isHealPotion) {
    hero.SpawnEffect(hero.healBonusParticle);
    AddBonusToUI(hero.healBonusImage, hero.healBonusText);
    GH::ShowTutorial(scene.healPotionBonusInfoPanel, "healPotionBonusInfoPanelShown", false, false);
  } else if (isNullMagicScroll) {
    hero.SpawnEffect(hero.scrollBonusParticle);
    AddBonusToUI(hero.scrollBonusImage, hero.scrollBonusText);
    GH::ShowTutorial(scene.scrollBonusInfoPanel, "scrollBonusInfoPanelShown", false, false);
  } else if (isTileWithCoins) {
    hero.SpawnEffect(hero.coinsBonusParticle);
    if (GameController* game = Game()) game->CoinsCount(SceneController::kCoinsPerPile);
    GetEngine().Trace("pickup", {{"item", "coins"}, {"tile", Cell()}});
    scene.AddFoundCoins();
    isBonus = false;
    GH::ShowTutorial(scene.coinsInfoPanel, "coinsInfoPanelShown", false, false);
  }
}

// Finds the item from the tile's flags, not from the arguments, so the caller must pass the image
// and text of that same item. Taking it clears the flag and raises the hero's count by one.
void TileManager::AddBonusToUI(const Ref<Node>& bonusImage, const Ref<Node>& bonusText) {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = currentPlayer.Get();
  SetShown(bonusImage, true);
  int* count = nullptr;
  // Read before the branches below clear the flags; after them, a picked up torch would be traced
  // as a scroll.
  const std::string_view item = isAntidote ? "antidote" : isTorch ? "torch" : isHealPotion ? "potion" : "scroll";
  GetEngine().Trace("pickup", {{"item", item}, {"tile", Cell()}});
  if (isAntidote) {
    scene->SetStateText("mess_task_panel_antidote_pickup");
    LogEvent("PickAntidote");
    isAntidote = false;
    count = &hero->antidoteCount;
  } else if (isTorch) {
    scene->SetStateText("mess_task_panel_torch_pickup");
    LogEvent("PickTorch");
    isTorch = false;
    count = &hero->torchCount;
  } else if (isHealPotion) {
    scene->SetStateText("mess_task_panel_heal_pickup");
    LogEvent("PickPotion");
    isHealPotion = false;
    count = &hero->potionCount;
  } else if (isNullMagicScroll) {
    scene->SetStateText("mess_task_panel_scroll_pickup");
    LogEvent("PickScroll");
    isNullMagicScroll = false;
    count = &hero->nullMagicCount;
  }
  // The pointer stays null when no item flag is set; then no number changes, but the tile still
  // stops being a bonus.
  if (count != nullptr) {
    *count += 1;
    SetText(bonusText, std::to_string(*count));
  }
  hero->ChangeInventorySize();
  isBonus = false;
}

// Needs at least one torch, which MoveToTileWithWebTrap checks first. Going from 2 torches to 1
// updates the number; going from 1 to 0 hides the icon too. The walk is only started here, and the
// caller waits for it.
void TileManager::UseTorch(bool skipWalk) {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = currentPlayer.Get();
  if (!skipWalk) {
    AudioManager::PlayPlayerMove(true);
    StartRoutine(MovePlayerToTile(targetPosition, kWalkSpeed));
    hero->SetFlag(hero->walkAnimationTrigger, true);
  }
  scene->SetStateText("mess_task_panel_torch_use");
  LogEvent("UseTorch");
  GetEngine().Trace("trap", {{"kind", "web"}, {"tile", Cell()}, {"effect", "burnt"}});
  hero->torchCount -= 1;
  scene->totalScore += 10;
  hero->ChangeInventorySize();
  SetCount(hero->torchBonusImage, hero->torchBonusText, hero->torchCount);
  isTrap = false;
  isWebTrap = false;
}

// Serves two cases: darts met with an antidote in hand, and an antidote picked up while poisoned.
// It does not end a running poisoning itself, so the second case also calls RemovePoison.
void TileManager::UseAntidote() {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = currentPlayer.Get();
  scene->SetStateText("mess_task_panel_antidote_use");
  LogEvent("UseAntidote");
  hero->SpawnEffect(hero->buffParticle);
  hero->antidoteCount -= 1;
  scene->totalScore += 10;
  hero->ChangeInventorySize();
  SetCount(hero->antidoteBonusImage, hero->antidoteBonusText, hero->antidoteCount);
  AudioManager::PlayUsePotionBonus();
  isTrap = false;
  isPoisonDartsTrap = false;
}

void TileManager::RemovePoison() {
  GH::RemovePoison();
  isAntidote = false;
  isBonus = false;
}

// The caster comes from the scene, not from this tile's currentPlayer, so the tile needs no hero
// on it. Without an active player just the particle is left out.
void TileManager::UseClairvoyance() {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = scene->ActivePlayer();
  scene->SetStateText("mess_task_panel_player_turn");
  GetEngine().Trace("spell", {{"tile", Cell()}});
  GH::MakeAllVisible(*this);
  AudioManager::PlayMageAbility();
  if (hero != nullptr) SpawnEffect(GetEngine(), hero->mageAbilityParticle, Center());
  ActivateObjectOnTile();
  isClairvoyanceUsed = true;
  isExplored = true;
  // Marks the centre and all four sides as visited, as if the whole tile had been walked, before
  // ChangeLightning runs.
  centerVisited = leftVisited = topVisited = rightVisited = bottomVisited = true;
  ChangeLightning();
  scene->currentState = GameState::StartPlayersTurn;
}

void TileManager::UseKnightAbility() {
  SceneController* scene = SceneController::Instance();
  PlayerManager* hero = currentPlayer.Get();
  scene->SetStateText("mess_task_panel_sawtrap_blocked");
  GetEngine().Trace("trap", {{"kind", "pikes"}, {"tile", Cell()}, {"effect", "blocked"}});
  AudioManager::PlayKnightAbility();
  hero->SetTrigger(hero->knightBlockPikesAnimationTrigger);
  hero->SpawnEffect(hero->knightAbilityParticle);
  // Starts the cooldown that MoveToTileWithPikeTrap tests: from 0 with a parameter of 3 it becomes
  // 3, and pikes hurt again until it is back at 0. Without a GameController it stays unchanged.
  if (GameController* game = Game()) hero->knightAbilityCD += game->knight.SpecialAbilityParameter();
  hero->ChangeInventorySize();
  SetShown(hero->blockImage, false);
  GH::ShowTutorial(scene->knightAbilityInfoPanel, "knightAbilityInfoPanelShown", true, false);
}

// Gives just the signs of the ability: sound, tutorial, effect and message. No trap flag changes
// here, so what it means for the step is up to the caller.
void TileManager::UseThiefAbility() {
  SceneController* scene = SceneController::Instance();
  AudioManager::PlayThiefAbility();
  GH::ShowTutorial(scene->thiefAbilityInfoPanel, "thiefAbilityInfoPanelShown", false, false);
  if (currentPlayer != nullptr) currentPlayer->SpawnEffect(currentPlayer->thiefAbilityParticle);
  scene->SetStateText("mess_task_panel_thief_ability");
}

// Follows UseThiefAbility, down to the same sound, with its own particle, panel and message.
void TileManager::UseCommonAbility() {
  SceneController* scene = SceneController::Instance();
  AudioManager::PlayThiefAbility();
  GH::ShowTutorial(scene->commonAbilityInfoPanel, "commonAbilityInfoPanelShown", false, false);
  if (currentPlayer != nullptr) currentPlayer->SpawnEffect(currentPlayer->commonAbilityParticle);
  scene->SetStateText("mess_task_panel_common_ability");
}

}  // namespace cw
