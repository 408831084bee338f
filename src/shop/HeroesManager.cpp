/*
 * Shows the figures of owned heroes, first at scene start and again whenever
 * PurchasingManager::SetFeature grants a hero. The start routine checks each frame until a
 * purchasing manager exists.
 */
#include "shop/HeroesManager.h"

#include "core/HeroOwnership.h"
#include "shop/PurchasingManager.h"

namespace cw {

HeroesManager* HeroesManager::Instance() { return Engine::CurrentInstance<HeroesManager>(); }

void HeroesManager::Awake() { GetEngine().SetInstance(this); }

void HeroesManager::Start() { StartRoutine(WaitForPurchasing()); }

Routine HeroesManager::WaitForPurchasing() {
  while (PurchasingManager::Instance() == nullptr) co_await NextFrame();
  SetHeroActive();
}

void HeroesManager::SetHeroActive() {
  const Preferences& prefs = GetEngine().Prefs();
  const std::pair<PlayerClass, const Ref<Node>*> figures[] = {
      {PlayerClass::Warrior, &warrior},     {PlayerClass::Mage, &mage},     {PlayerClass::Ranger, &ranger},
      {PlayerClass::Barbarian, &barbarian}, {PlayerClass::Knight, &knight}, {PlayerClass::Thief, &thief}};
  for (const auto& [hero, figure] : figures) {
    // An unowned hero's figure is left as it stands, not hidden, so repeated calls do no harm.
    if (IsHeroOwned(prefs, hero)) SetShown(*figure, true);
  }
}

}  // namespace cw
