#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Engine.h"
#include "shop/PurchasingManager.h"

namespace cw {

// One entry of the shop or the heroes panel: its price button, and what the entry shows of the
// product (the energy in a pack, the items in the bag, owned, still locked).
class ShopItem final : public Behaviour {
 public:
  void OnDestroy() override;

  // Refreshes the entry from the catalogue and the profile.
  void SetItem();
  void ChangeTranslation();
  // The entry's info button: the item explained in the dialog.
  void ShowInfo(const std::string& value);
  void Unsubscribe();

  std::string productID;
  Ref<Node> buyWithGoldButton;
  Ref<Node> priceText;       // the gold button's caption
  Ref<Node> bonusCountText;  // item entries: how many are in the bag
  Ref<Node> titleText;       // energy packs: "{0} energy"
  Ref<Node> ownedMark;       // shown instead of the gold button once owned
  Ref<Node> lockedMark;      // shown while the item's tutorial level has no star
  Ref<Node> lockedText;
  bool isPurchased = false;
  std::optional<IAPProduct> thisProduct;

 private:
  bool isRegistered_ = false;
  std::uint64_t languageToken_ = 0;
};

}  // namespace cw
