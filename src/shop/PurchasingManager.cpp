/*
 * Sells catalogue items for coins and turns their feature strings into goods. BuyItemWithGold
 * checks the item, its features and the balance, then takes the coins and passes each feature to
 * EnableFeature, which changes the profile or the stored hero flags and refreshes the main menu if
 * that is the active scene. Products and catalogue entries share product ids, so LoadCatalogue
 * must run before anything can be priced or bought.
 */
#include "shop/PurchasingManager.h"

#include "core/FeatureString.h"
#include "core/GameController.h"
#include "core/HeroOwnership.h"
#include "menus/MenuManager.h"
#include "shop/HeroesManager.h"
#include "shop/ShopItem.h"
#include "shop/ShopPanelManager.h"

namespace cw {

namespace {

// The menu to refresh after a grant, while the main menu is the scene.
MenuManager* ShownMenu(Engine& e) { return e.ActiveSceneName() == "MainMenu" ? MenuManager::Instance() : nullptr; }

ShopPanelManager* PanelOf(const Ref<Node>& panel) { return panel ? panel->Get<ShopPanelManager>() : nullptr; }

// Any kind other than 2, 3 or 4 is added to the first bonus.
void AddBonus(GameController& game, int kind, int count) {
  switch (kind) {
    case 2:
      return game.Bonus2Count(count);
    case 3:
      return game.Bonus3Count(count);
    case 4:
      return game.Bonus4Count(count);
    default:
      return game.Bonus1Count(count);
  }
}

}  // namespace

PurchasingManager* PurchasingManager::Instance() { return Engine::CurrentInstance<PurchasingManager>(); }

void PurchasingManager::Awake() {
  // A manager that is already registered keeps its place; a later one waking up does not replace
  // it.
  if (GetEngine().GetInstance<PurchasingManager>() == nullptr) GetEngine().SetInstance(this);
}

void PurchasingManager::LoadCatalogue(const std::vector<ShopProduct>& products) {
  products_ = products;
  // Clearing the catalogue invalidates pointers handed out by ProductById and drops the owned
  // marks. Hero ownership survives in the preferences, which GetFeature reads.
  catalogue.clear();
  for (const ShopProduct& p : products_) catalogue.push_back({p.productId, p.priceInGold, false});
}

bool PurchasingManager::EnableFeature(const std::string& featureString) {
  Engine& e = GetEngine();
  const ParsedFeature parsed = ParseFeature(featureString);
  if (!parsed.grant) {
    e.log.Error(parsed.error);
    return false;
  }
  const FeatureGrant& grant = *parsed.grant;
  e.log.Info("EnableFeature " + grant.id + " with value " + grant.value);
  GameController* game = GameController::Instance();
  // A hero is stored in the preferences and needs no profile; the other kinds use the game pointer
  // below without another check.
  if (game == nullptr && grant.kind != FeatureGrant::Kind::Hero) {
    e.log.Error("EnableFeature: no profile to grant " + grant.id + " to");
    return false;
  }
  MenuManager* menu = ShownMenu(e);
  switch (grant.kind) {
    case FeatureGrant::Kind::Hero:
      SetFeature(grant.id, true);
      if (menu != nullptr) {
        if (ShopPanelManager* heroes = PanelOf(menu->heroesPanel)) {
          heroes->AddOrRemoveBadge();
          heroes->EnableItems();
        }
      }
      break;
    // The value must be the single digit of the kind: "3" with kind 3 passes, since '0' + 3 is
    // '3', and the label floats.
    case FeatureGrant::Kind::Bonus:
      // An unknown kind pays out as potions, without a label over the potion.
      if (const bool named = grant.value.size() == 1 && grant.value[0] == '0' + grant.bonusKind;
          named && menu != nullptr) {
        if (ShopPanelManager* shop = PanelOf(menu->shopPanel)) shop->FloatBonusLabel(grant.bonusKind, grant.amount);
      }
      AddBonus(*game, grant.bonusKind, grant.amount);
      break;
    case FeatureGrant::Kind::Energy:
      game->EnergyCharge(grant.amount);
      // For the value "Ever" the menu is told of a change of 0, while the profile still receives
      // the grant's amount.
      if (menu != nullptr) menu->ChangeEnergyCount(grant.value == "Ever" ? 0 : grant.amount);
      break;
    case FeatureGrant::Kind::Coins:
      game->CoinsCount(grant.amount);
      if (menu != nullptr) menu->ChangeCoinsCount(grant.amount);
      break;
  }
  // Energy and coins have updated their own menu counters above, so only heroes and bonuses raise
  // the items callback, which may be unset.
  if (menu != nullptr && (grant.kind == FeatureGrant::Kind::Hero || grant.kind == FeatureGrant::Kind::Bonus) &&
      menu->onProfileItemsChanged) {
    menu->onProfileItemsChanged();
  }
  return true;
}

// Results of the single grants are not passed on, so a caller that needs all or nothing must parse
// the list first, as BuyItemWithGold does.
void PurchasingManager::EnableFeaturesForIapItem(const std::string& productId) {
  const std::string tags = DefaultTagsForProductId(productId);
  for (const std::string& feature : SplitFeatureList(tags)) EnableFeature(feature);
  GetEngine().log.Info("EnableFeatures : itemId=" + productId + " tags=" + std::string(TrimBlanks(tags)));
}

void PurchasingManager::SetFeature(const std::string& feature, bool value) {
  Preferences& prefs = GetEngine().Prefs();
  // Ownership only grows: nothing the game does takes a hero back.
  if (!value) {
    if (GetFeature(feature)) GetEngine().log.Warning("SetFeature: " + feature + " stays owned");
    return;
  }
  // A hero already owned costs no second write or save, yet the figures below are refreshed either
  // way.
  if (!GetFeature(feature)) {
    prefs.SetInt(feature, 1);
    prefs.Save();
  }
  if (HeroesManager* figures = HeroesManager::Instance()) figures->SetHeroActive();
}

bool PurchasingManager::GetFeature(const std::string& feature) const {
  return GetEngine().Prefs().GetInt(feature, 0) != 0;
}

bool PurchasingManager::GetHeroFeature(PlayerClass heroClass) const {
  return IsHeroOwned(GetEngine().Prefs(), heroClass);
}

// The part after the prefix must also name a known class, so an unknown hero yields an empty id
// and is treated as an ordinary item.
std::string PurchasingManager::GetFeatureIDByProductID(std::string_view productId) {
  constexpr std::string_view kPrefix = "IAP_Hero_";
  if (!productId.starts_with(kPrefix)) return "";
  const std::optional<PlayerClass> hero = PlayerClassFromName(productId.substr(kPrefix.size()));
  return hero ? HeroFeatureId(*hero) : "";
}

std::string PurchasingManager::DefaultTagsForProductId(const std::string& productId) {
  for (const ShopProduct& p : products_) {
    if (p.productId == productId) return p.features;
  }
  GetEngine().log.Error("ERROR: unknown productId: " + productId);
  return "";
}

// Returns null for an unknown id. The pointer reaches into the catalogue itself, so a change made
// through it, such as the owned mark, stays there.
IAPProduct* PurchasingManager::ProductById(const std::string& productId) {
  IAPProduct* found = nullptr;
  for (IAPProduct& p : catalogue) {
    if (p.productId == productId) found = &p;
  }
  return found;
}

bool PurchasingManager::IsFirstHeroDiscountOpen() const { return !GetEngine().Prefs().HasKey(kFirstHeroDiscountKey); }

int PurchasingManager::PriceOf(const IAPProduct& product, bool inHeroesPanel) const {
  const bool hero = !GetFeatureIDByProductID(product.productId).empty();
  // Integer division rounds down: a hero priced 250 costs 62 in the heroes panel while the
  // discount is open. Anything that is not a hero keeps its full price even there.
  return inHeroesPanel && hero && IsFirstHeroDiscountOpen() ? product.priceInGold / 4 : product.priceInGold;
}

bool PurchasingManager::IsHeroesPanelShown() const {
  const MenuManager* menu = MenuManager::Instance();
  return menu != nullptr && IsShown(menu->heroesPanel);
}

// Each refusal and the balance check return before anything changes. Ownership is read from the
// stored flag, not the entry's owned mark, so a hero granted by other means cannot be bought
// again.
PurchasingManager::Purchase PurchasingManager::BuyItemWithGold(const std::string& productId) {
  Engine& e = GetEngine();
  IAPProduct* product = ProductById(productId);
  GameController* game = GameController::Instance();
  if (product == nullptr || game == nullptr) {
    e.log.Error("ERROR: cannot buy " + productId + ": " + (product == nullptr ? "not in the catalogue" : "no profile"));
    return Purchase::Refused;
  }
  const std::string hero = GetFeatureIDByProductID(productId);
  if (!hero.empty() && GetFeature(hero)) {
    e.log.Warning("Already owned: " + productId);
    return Purchase::Refused;
  }
  // Everything the item grants is checked before a coin is taken, so a payment always brings its goods.
  const std::vector<std::string> features = SplitFeatureList(DefaultTagsForProductId(productId));
  for (const std::string& feature : features) {
    if (const ParsedFeature parsed = ParseFeature(feature); !parsed.grant) {
      e.log.Error("ERROR: " + productId + " cannot be granted: " + parsed.error);
      return Purchase::Refused;
    }
  }
  // An empty list would take coins for nothing; it also covers an id for which
  // DefaultTagsForProductId finds no product.
  if (features.empty()) return Purchase::Refused;

  // Read once, so that the price charged and the decision to spend the discount rest on the same
  // answer.
  const bool inHeroesPanel = IsHeroesPanelShown();
  const int price = PriceOf(*product, inHeroesPanel);
  MenuManager* menu = ShownMenu(e);
  // CoinsCount without an argument reads the balance, with one it adds to it. A balance equal to
  // the price is enough.
  if (game->CoinsCount() < price) {
    if (menu != nullptr) {
      if (inHeroesPanel) {
        if (ShopPanelManager* shop = PanelOf(menu->shopPanel)) shop->returnToHeroesPanel = true;
      }
      menu->OpenSuggestRewardPanel("coins");
    }
    e.log.Info("Not enought gold");
    return Purchase::NotEnoughGold;
  }

  e.log.Info("Purchasing product with gold: " + productId);
  {
    // The coins, the goods and the spent discount reach the profile together or not at all.
    const PreferencesBatch batch(e.Prefs());
    game->CoinsCount(-price);
    if (!hero.empty()) product->owned = true;
    EnableFeaturesForIapItem(productId);
    // Only a hero bought in the heroes panel spends the discount. The price was fixed earlier, so
    // writing the key here cannot alter this purchase.
    if (inHeroesPanel && !hero.empty() && IsFirstHeroDiscountOpen()) e.Prefs().SetInt(kFirstHeroDiscountKey, 1);
  }

  e.GetAnalytics().LogEvent("Purchased", {{"Item", productId}});
  e.GetAnalytics().LogEvent("Purchased", {{"Item", productId}, {"BuyWithGold", std::string("yes")}});

  if (menu != nullptr) {
    // The menu hears of the charge here, after the batch has closed; coins granted by the item
    // were reported separately by EnableFeature.
    menu->ChangeCoinsCount(-price);
    // Every price on show may have changed with the discount gone or the coins spent.
    for (const Ref<Node>* panel : {&menu->heroesPanel, &menu->shopPanel}) {
      if (ShopPanelManager* shown = PanelOf(*panel)) {
        shown->EnableItems();
        shown->AddOrRemoveBadge();
      }
    }
  }
  return Purchase::Bought;
}

}  // namespace cw
