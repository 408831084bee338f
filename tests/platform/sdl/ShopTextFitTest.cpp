// Every text of the shop and the heroes panel fits its element in every language, for every
// hero, with every mark an entry can show (locked, owned, on sale, free, "+N") shown at once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "menus/MenuManager.h"
#include "platform/Ui.h"
#include "platform/sdl/TextFitCheck.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "scenes/Scenes.h"
#include "shop/ShopItem.h"
#include "shop/ShopPanelManager.h"

namespace cw {
namespace {

TEST(ShopTextFitTest, EveryTextOfTheShopAndHeroesPanelsFitsInEveryLanguageForEveryHero) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  Engine engine;
  test::LoadMenuScene(engine, *loaded.config);
  MenuManager& menu = *engine.GetInstance<MenuManager>();
  SetShown(menu.shopPanel, true);
  SetShown(menu.heroesPanel, true);
  engine.Tick();
  ShopPanelManager& shop = *menu.shopPanel->Get<ShopPanelManager>();
  ShopPanelManager& heroes = *menu.heroesPanel->Get<ShopPanelManager>();
  LocalizationManager* l10n = engine.GetInstance<LocalizationManager>();
  ASSERT_NE(l10n, nullptr);
  sdl::Fonts fonts(engine.log, l10n->europeanFont.Name());
  ASSERT_TRUE(fonts.Ready());
  // Everything at once: both pages, the marks, the free items and the largest "+N".
  const auto showAll = [&] {
    for (const Ref<Node>* node :
         {&shop.energyPanel, &shop.bonusPanel, &shop.tutorialPotionMask, &shop.tutorialTorchMask,
          &shop.tutorialScrollMask, &shop.tutorialAntidoteMask, &heroes.saleBadge}) {
      SetShown(*node, true);
    }
    for (const Ref<Node>& entry : shop.shopItemsList) SetShown(entry->Get<ShopItem>()->lockedMark, true);
    for (const Ref<Node>& label : shop.addBonus) {
      SetText(label, "+99");
      SetShown(label, true);
    }
    ShopItem& hero = *heroes.shopItemsList.front()->Get<ShopItem>();
    SetShown(hero.buyWithGoldButton, true);
    SetShown(hero.ownedMark, true);
  };

  test::TextFitCheck fit(fonts);
  const char* const names[] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};
  for (const std::string_view language : test::CheckedLanguages()) {
    l10n->ChangeLanguage(language);
    showAll();
    fit.Shown(*menu.shopPanel, language);
    for (const char* name : names) {
      heroes.ChooseHeroToBuy(name);
      showAll();
      fit.Shown(*menu.heroesPanel, language);
    }
  }
  EXPECT_GT(fit.checked, 800);
  EXPECT_TRUE(fit.faults.empty()) << fit.Report();
}

}  // namespace
}  // namespace cw
