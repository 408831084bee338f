// The gold shop in the menu scene, driven by button presses as a player makes them:
// what the feature strings grant, what buying takes and gives, and what can be pressed when.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameController.h"
#include "menus/MenuManager.h"
#include "menus/StartGameManager.h"
#include "platform/UiQuery.h"
#include "presentation/LocalizationManager.h"
#include "scenes/Scenes.h"
#include "shop/PurchasingManager.h"
#include "shop/ShopItem.h"
#include "shop/ShopPanelManager.h"

namespace cw {
namespace {

class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    config = *loaded.config;
    NewWorld();
  }

  // A fresh engine and profile of a player past the dungeon and potion tutorials.
  void NewWorld() {
    world.reset();  // the old world goes first: only one runs at a time
    world = std::make_unique<Engine>();
    world->log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
    profileChanges = 0;
    Prefs().SetString("CompleteTutorial", "true");
    Prefs().SetInt("FirstTutorial", 1);
    Prefs().SetInt("SecondTutorial", 3);
    Prefs().SetInt("StartGameTutorial", 1);
  }

  // Builds the menu scene and runs its first frame.
  void OpenMenu(int coins) {
    Engine& engine = *world;
    RegisterScenes(engine, config);
    ASSERT_TRUE(engine.LoadSceneNow("MainMenu"));
    engine.Tick();
    Game().CoinsCount(coins - Game().CoinsCount());
    // Counted on top of the set-up panel's own refresh.
    Menu().onProfileItemsChanged = [this, refresh = Menu().onProfileItemsChanged] {
      ++profileChanges;
      if (refresh) refresh();
    };
  }

  void Press(const std::string& name) {
    Engine& engine = *world;
    engine.QueueInput(PressButton{name});
    engine.Tick();
  }
  bool Pressable(const std::string& name) { return FindPressable(*world, name) != nullptr; }
  Log& Lines() { return world->log; }

  Preferences& Prefs() { return world->Prefs(); }
  static GameController& Game() { return *GameController::Instance(); }
  static MenuManager& Menu() { return *MenuManager::Instance(); }
  static PurchasingManager& Purchasing() { return *PurchasingManager::Instance(); }
  static ShopPanelManager& Shop() { return *Menu().shopPanel->Get<ShopPanelManager>(); }
  static ShopPanelManager& Heroes() { return *Menu().heroesPanel->Get<ShopPanelManager>(); }
  Node& Find(const std::string& name) {
    Node* node = world->Find(name);
    EXPECT_NE(node, nullptr) << name;
    return *node;
  }
  static std::string ArgumentOf(const Ref<Node>& node) { return node->GetUi()->argument; }
  struct Bag {
    int potions, antidotes, scrolls, torches, energy, coins;
    friend bool operator==(const Bag&, const Bag&) = default;
  };
  static Bag Counts() {
    GameController& g = Game();
    return {g.Bonus1Count(), g.Bonus2Count(), g.Bonus3Count(), g.Bonus4Count(), g.EnergyCharge(), g.CoinsCount()};
  }
  static Bag Minus(Bag a, const Bag& b) {
    return {a.potions - b.potions, a.antidotes - b.antidotes, a.scrolls - b.scrolls,
            a.torches - b.torches, a.energy - b.energy,       a.coins - b.coins};
  }

  std::unique_ptr<Engine> world;
  GameConfig config;
  int profileChanges = 0;
};

TEST_F(ShopTest, FeatureStringsGrantWhatTheySayAndBadOnesAreLoggedAndSkipped) {
  OpenMenu(0);
  struct Case {
    const char* feature;
    Bag gain;
    const char* log;
  };
  const Case cases[] = {
      {"Bonus:2:10", {0, 10, 0, 0, 0, 0}, "EnableFeature Bonus with value 2"},
      {" Bonus : 4 ", {0, 0, 0, 1, 0, 0}, "EnableFeature Bonus with value 4"},
      {"Bonus:7", {1, 0, 0, 0, 0, 0}, "EnableFeature Bonus with value 7"},
      {"Bonus:3:2:9", {0, 0, 1, 0, 0, 0}, "EnableFeature Bonus with value 3"},  // a count only with three fields
      {"Energy:Ever", {0, 0, 0, 0, 1000000, 0}, "EnableFeature Energy with value Ever"},
      {"Energy:5", {0, 0, 0, 0, 5, 0}, "EnableFeature Energy with value 5"},
      {"Coins:500", {0, 0, 0, 0, 0, 500}, "EnableFeature Coins with value 500"},
      {"Coins", {}, "ERROR : featureArray.Length != 2 : Coins"},
      {"coins:500", {}, "Unknown feature id:coins"},
      {"Energy:lots", {}, "lots is not a whole number"},
      {"Coins:-500", {}, "-500 is not a whole number"},
      {"Bonus:1:99999999999", {}, "99999999999 is not a whole number"},
  };
  for (const Case& c : cases) {
    Lines().ClearLines();
    const Bag before = Counts();
    Purchasing().EnableFeature(c.feature);
    EXPECT_EQ(Minus(Counts(), before), c.gain) << c.feature;
    EXPECT_TRUE(Lines().Contains(c.log)) << c.feature;
  }

  // Items of a named kind float their count over the shop's entry; potions from an unknown kind do not.
  EXPECT_EQ(Shop().addBonus[1]->GetUi()->text, "+10");
  EXPECT_FALSE(Shop().addBonus[0]->ActiveSelf());

  EXPECT_FALSE(Purchasing().GetHeroFeature(PlayerClass::Knight));
  Purchasing().EnableFeature("Hero_Knight:Ever");
  EXPECT_TRUE(Purchasing().GetHeroFeature(PlayerClass::Knight));
  EXPECT_TRUE(Find("HeroFigureKnight").ActiveSelf());
  Purchasing().SetFeature("Hero_Knight", false);  // nothing takes a hero back
  EXPECT_TRUE(Purchasing().GetHeroFeature(PlayerClass::Knight));
  EXPECT_TRUE(Purchasing().GetHeroFeature(PlayerClass::Warrior));

  // In a list, a bad entry is skipped and the grants around it stay.
  Purchasing().LoadCatalogue({{"IAP_Mixed", 10, "Coins:5, Bogus:1, Bonus:3"}});
  const Bag before = Counts();
  Purchasing().EnableFeaturesForIapItem("IAP_Mixed");
  EXPECT_EQ(Minus(Counts(), before), (Bag{0, 0, 1, 0, 0, 5}));
  EXPECT_TRUE(Lines().Contains("Unknown feature id:Bogus"));
}

TEST_F(ShopTest, TheFirstHeroCostsAQuarterInTheHeroesPanelThenTheFullPrice) {
  OpenMenu(500);
  Press("HeroesButton");
  ASSERT_TRUE(IsShown(Menu().heroesPanel));
  // First opening: the Mage, defence 4 - his damage ratio.
  EXPECT_EQ(Heroes().heroClassText->GetUi()->key, "Mage");
  EXPECT_EQ(ArgumentOf(Heroes().damageRatioText), std::to_string(4 - Game().mage.DamageRatio()));
  EXPECT_EQ(Find("BuyHeroButton").FindChild("Label")->GetUi()->argument, "500");
  EXPECT_TRUE(IsShown(Heroes().saleBadge));

  Press("BuyHeroButton");
  EXPECT_EQ(Game().CoinsCount(), 0);  // exactly the price: bought, nothing left
  EXPECT_TRUE(Purchasing().GetHeroFeature(PlayerClass::Mage));
  EXPECT_TRUE(Prefs().HasKey("firstHeroDiscount"));
  EXPECT_FALSE(IsShown(Heroes().saleBadge));
  EXPECT_FALSE(Pressable("BuyHeroButton"));
  EXPECT_TRUE(Find("HeroOwned").ActiveSelf());
  EXPECT_TRUE(Find("HeroFigureMage").ActiveSelf());
  EXPECT_EQ(profileChanges, 1);  // the set-up panel hears of the new hero at once

  Press("NextHeroInShop");
  EXPECT_EQ(Heroes().currentHeroString, "Ranger");
  EXPECT_EQ(Find("BuyHeroButton").FindChild("Label")->GetUi()->argument, "2000");
  EXPECT_FALSE(IsShown(Heroes().saleBadge));
  Game().CoinsCount(1999);
  Press("BuyHeroButton");
  EXPECT_FALSE(Purchasing().GetHeroFeature(PlayerClass::Ranger));
  EXPECT_EQ(Game().CoinsCount(), 1999);
}

// The set-up panel opens the heroes panel on its own hero, whichever comes first.
TEST_F(ShopTest, OpenedOnAHeroTheHeroesPanelShowsThatHeroAndAnUnknownNameShowsTheMage) {
  OpenMenu(0);
  Heroes().ChooseHeroToBuy("Knight");
  SetShown(Menu().heroesPanel, true);
  world->Tick();
  EXPECT_EQ(Heroes().heroClassText->GetUi()->key, "Knight");
  EXPECT_EQ(ArgumentOf(Heroes().damageRatioText), std::to_string(4 - Game().knight.DamageRatio()));
  EXPECT_EQ(Heroes().shopItemsList[0]->Get<ShopItem>()->productID, "IAP_Hero_Knight");
  Heroes().ChooseHeroToBuy("Paladin");
  EXPECT_EQ(Heroes().currentHeroString, "Mage");
  Heroes().ChooseHeroToBuy("Warrior");  // always in the party, never for sale
  EXPECT_FALSE(Pressable("BuyHeroButton"));
  EXPECT_TRUE(Find("HeroOwned").ActiveSelf());
  EXPECT_FALSE(IsShown(Heroes().saleBadge));
}

TEST_F(ShopTest, PricesAndHeroFiguresFollowALanguageChange) {
  OpenMenu(0);
  Press("HeroesButton");
  Press("NextHeroInShop");
  Press("HeroesClose");
  Press("ShopButton");
  LocalizationManager::Instance()->ChangeLanguage(Language::german);
  EXPECT_EQ(Heroes().heroClassText->GetUi()->text, "Waldläufer");
  // The closed heroes panel follows too, and shows the new words when it opens again.
  EXPECT_EQ(Heroes().shopItemsList[0]->Get<ShopItem>()->priceText->GetUi()->text, "Für 500 kaufen");
  EXPECT_EQ(Shop().shopItemsList.back()->Get<ShopItem>()->lockedText->GetUi()->text,
            "Gewinne Level 7 zum Freischalten");
  EXPECT_EQ(Find("BuyIAP_Energy_5").FindChild("Label")->GetUi()->text, "Für 500 kaufen");
}

TEST_F(ShopTest, AHeroBoughtFromTheSetUpPanelIsAtOnceTheOneToPlayThere) {
  OpenMenu(500);
  Press("PlayButton");
  Press("NextHero");
  Press("NextHero");  // the Ranger, not owned: the set-up panel will not start a run with him
  Node& start = Find("StartButton");
  EXPECT_FALSE(start.GetUi()->interactable);
  Press("OpenHeroInShop");
  ASSERT_TRUE(IsShown(Menu().heroesPanel));
  EXPECT_EQ(Heroes().currentHeroString, "Ranger");
  Press("BuyHeroButton");
  EXPECT_EQ(Game().CoinsCount(), 0);
  Press("HeroesClose");
  EXPECT_TRUE(IsShown(Menu().startGamePanel));
  EXPECT_TRUE(start.GetUi()->interactable);
  EXPECT_TRUE(Find("HeroFigureRanger").ActiveSelf());

  // Out of items, the set-up panel sends the player to the shop's items and gets them back.
  Press("UseBonus2");
  ASSERT_TRUE(IsShown(Menu().shopPanel));
  EXPECT_TRUE(IsShown(Shop().bonusPanel));
  Press("ShopClose");
  EXPECT_TRUE(IsShown(Menu().startGamePanel));
}

TEST_F(ShopTest, TooFewCoinsChargeNothingAndLeadThroughTheShopBackToTheHeroes) {
  OpenMenu(499);
  Press("HeroesButton");
  Press("BuyHeroButton");
  EXPECT_EQ(Game().CoinsCount(), 499);
  EXPECT_FALSE(Purchasing().GetHeroFeature(PlayerClass::Mage));
  EXPECT_TRUE(Prefs().HasKey("firstHeroDiscount") == false);
  EXPECT_TRUE(Lines().Contains("Not enought gold"));
  // No coins to sell here: the offer opens the items, and closing the shop returns to the hero.
  EXPECT_FALSE(IsShown(Menu().heroesPanel));
  ASSERT_TRUE(IsShown(Menu().shopPanel));
  EXPECT_TRUE(IsShown(Shop().bonusPanel));
  Press("ShopClose");
  EXPECT_FALSE(IsShown(Menu().shopPanel));
  EXPECT_TRUE(IsShown(Menu().heroesPanel));
  EXPECT_EQ(profileChanges, 0);
}

TEST_F(ShopTest, WhatCannotBeGrantedIsNeverCharged) {
  OpenMenu(5000);
  for (const char* id : {"IAP_Nothing", "IAP_Hero_", "IAP_Hero_Warrior", ""}) {
    EXPECT_EQ(Purchasing().BuyItemWithGold(id), PurchasingManager::Purchase::Refused) << id;
  }
  EXPECT_EQ(Game().CoinsCount(), 5000);
  // A product whose list would fail part-way is refused whole, before a coin is taken.
  Purchasing().LoadCatalogue({{"IAP_Broken", 100, "Bonus:1, Energy:lots"}});
  const Bag before = Counts();
  EXPECT_EQ(Purchasing().BuyItemWithGold("IAP_Broken"), PurchasingManager::Purchase::Refused);
  EXPECT_EQ(Counts(), before);
  // A hero owned is not sold again.
  Purchasing().LoadCatalogue(config.shop);
  Purchasing().EnableFeature("Hero_Thief:Ever");
  EXPECT_EQ(Purchasing().BuyItemWithGold("IAP_Hero_Thief"), PurchasingManager::Purchase::Refused);
  EXPECT_EQ(Game().CoinsCount(), 5000);
}

TEST_F(ShopTest, AnEnergyPackCanBeBoughtAgain) {
  OpenMenu(1000);
  Press("ShopButton");
  const int energy = Game().EnergyCharge();
  Press("BuyIAP_Energy_5");
  ASSERT_TRUE(Pressable("BuyIAP_Energy_5"));
  Press("BuyIAP_Energy_5");
  EXPECT_EQ(Game().EnergyCharge(), energy + 10);
  EXPECT_EQ(Game().CoinsCount(), 0);
  EXPECT_EQ(Menu().energyText->GetUi()->text,
            std::to_string(energy + 10) + "/" + std::to_string(Game().MaxEnergyCharge()));
  EXPECT_EQ(Menu().coinsText->GetUi()->text, "0");
}

TEST_F(ShopTest, AnItemIsSoldOnlyOnceTheLevelThatBringsItsDangerHasAStar) {
  struct Case {
    const char* button;
    int level;
    int Bag::*count;
  };
  const Case cases[] = {{"BuyIAP_Bonus_4", 7, &Bag::torches},
                        {"BuyIAP_Bonus_3", 10, &Bag::scrolls},
                        {"BuyIAP_Bonus_2", 13, &Bag::antidotes}};
  OpenMenu(1000);
  Press("ShopButton");
  Press("ShopTabBonus");
  EXPECT_TRUE(Pressable("BuyIAP_Bonus_1"));
  for (const Case& c : cases) {
    EXPECT_FALSE(Pressable(c.button)) << c.button;
    Press(c.button);
    EXPECT_EQ(Game().CoinsCount(), 1000) << c.button;
  }
  Press("ShopClose");
  for (const Case& c : cases) Prefs().SetInt("Level" + std::to_string(c.level) + "Stars", 1);
  Press("ShopButton");
  for (const Case& c : cases) {
    const Bag before = Counts();
    Press(c.button);
    EXPECT_EQ(Counts().*(c.count) - before.*(c.count), 1) << c.button;
    EXPECT_LT(Counts().coins, before.coins) << c.button;
  }
}

TEST_F(ShopTest, TheFreeItemOfEachTutorialIsTakenOnceFromUnderItsMask) {
  struct Case {
    const char* key;
    int starredLevel;  // 0: the potion tutorial, right after the dungeon
    const char* button;
    int Bag::*count;
    std::size_t label;
  };
  const Case cases[] = {{"SecondTutorial", 0, "FreePotionButton", &Bag::potions, 0},
                        {"TorchTutorial", 7, "FreeTorchButton", &Bag::torches, 3},
                        {"ScrollTutorial", 10, "FreeScrollButton", &Bag::scrolls, 2},
                        {"AntidoteTutorial", 13, "FreeAntidoteButton", &Bag::antidotes, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    NewWorld();
    if (c.starredLevel > 0) {
      Prefs().SetInt("Level" + std::to_string(c.starredLevel) + "Stars", 1);
    } else {
      Prefs().DeleteKey("SecondTutorial");
    }
    OpenMenu(0);
    ASSERT_EQ(Prefs().GetInt(c.key, 0), 1);  // the menu points at the shop
    EXPECT_FALSE(Pressable(c.button));
    Press("ShopButton");
    ASSERT_EQ(Prefs().GetInt(c.key, 0), 2);
    ASSERT_TRUE(Pressable(c.button));
    EXPECT_TRUE(IsShown(Shop().bonusPanel));
    const Bag before = Counts();
    Press(c.button);
    EXPECT_EQ(Counts().*(c.count) - before.*(c.count), 1);
    EXPECT_EQ(Prefs().GetInt(c.key, 0), 3);
    EXPECT_EQ(Shop().addBonus[c.label]->GetUi()->text, "+1");
    EXPECT_TRUE(Shop().addBonus[c.label]->ActiveSelf());
    EXPECT_FALSE(Pressable(c.button));
    EXPECT_EQ(profileChanges, 1);
    EXPECT_EQ(IsShown(Menu().ShopInfoPanel(3)), c.starredLevel == 0);
    const Bag after = Counts();
    Shop().GetFreePotion();  // a stale tap finds nothing more to take
    EXPECT_EQ(Counts(), after);
  }
}

}  // namespace
}  // namespace cw
