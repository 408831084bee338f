#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/GameConfig.h"
#include "core/GameTypes.h"
#include "platform/Engine.h"

namespace cw {

// One entry of the catalogue. `owned` is set by a purchase of something that can be had only
// once (a hero) and lasts as long as the catalogue; energy packs and items stay for sale.
struct IAPProduct {
  std::string productId;
  int priceInGold = 0;
  bool owned = false;
};

// The gold shop's bookkeeping: the catalogue, the feature interpreter that turns feature strings
// into heroes, items, energy and coins, the stored hero flags, and buying with coins.
class PurchasingManager final : public Behaviour {
 public:
  static PurchasingManager* Instance();
  void Awake() override;

  static constexpr const char* kFeatureIdHeroMage = "Hero_Mage";
  static constexpr const char* kFeatureIdHeroRanger = "Hero_Ranger";
  static constexpr const char* kFeatureIdHeroBarbarian = "Hero_Barbarian";
  static constexpr const char* kFeatureIdHeroKnight = "Hero_Knight";
  static constexpr const char* kFeatureIdHeroThief = "Hero_Thief";
  static constexpr const char* kFeatureIdBonus = "Bonus";
  static constexpr const char* kFeatureIdCoins = "Coins";
  static constexpr const char* kFeatureIdEnergy = "Energy";
  // Stored once the first hero has been bought in the heroes panel; until then heroes cost a quarter there.
  static constexpr const char* kFirstHeroDiscountKey = "firstHeroDiscount";

  // Rebuilds the catalogue, every entry not owned.
  void LoadCatalogue(const std::vector<ShopProduct>& products);

  // Applies one feature string; false (with its log line) when it is malformed or unknown.
  bool EnableFeature(const std::string& featureString);
  // Applies the item's feature list in order; a bad entry is skipped and the ones before it stay.
  void EnableFeaturesForIapItem(const std::string& productId);

  void SetFeature(const std::string& feature, bool value);
  bool GetFeature(const std::string& feature) const;
  bool GetHeroFeature(PlayerClass heroClass) const;
  // "IAP_Hero_Mage" -> "Hero_Mage", likewise for the other heroes for sale; empty otherwise.
  static std::string GetFeatureIDByProductID(std::string_view productId);
  // The item's feature list; empty (and logged) for an id outside the catalogue.
  std::string DefaultTagsForProductId(const std::string& productId);
  IAPProduct* ProductById(const std::string& productId);

  bool IsFirstHeroDiscountOpen() const;
  // What the product costs where it is offered: heroes in the heroes panel cost a quarter until the first is bought.
  int PriceOf(const IAPProduct& product, bool inHeroesPanel) const;

  enum class Purchase { Bought, NotEnoughGold, Refused };
  Purchase BuyItemWithGold(const std::string& productId);

  std::vector<IAPProduct> catalogue;

 private:
  bool IsHeroesPanelShown() const;
  std::vector<ShopProduct> products_;
};

}  // namespace cw
