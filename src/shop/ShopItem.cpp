/*
 * Keeps one shop entry in step with the catalogue, the profile and the language. SetItem looks up
 * the product, keeps a copy, and sets the price, the owned or locked marks and the buttons; it can
 * be called again to refresh them. ChangeTranslation rewrites the texts from that copy, both
 * within SetItem and on each language change, until Unsubscribe ends the listening.
 */
#include "shop/ShopItem.h"

#include <algorithm>
#include <charconv>

#include "core/GameController.h"
#include "menus/MenuManager.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"

namespace cw {

namespace {

// The items whose sale waits for the level that brings their danger: antidote, scroll, torch.
int TutorialLevelOf(const std::string& productId, const MenuManager& menu) {
  if (productId == "IAP_Bonus_2") return menu.levelToShowAntidoteTutorial;
  if (productId == "IAP_Bonus_3") return menu.levelToShowScrollTutorial;
  if (productId == "IAP_Bonus_4") return menu.levelToShowTorchTutorial;
  // Zero means no level holds the item back; SetItem locks only for a level above zero.
  return 0;
}

int BagCount(GameController& game, const std::string& productId) {
  if (productId == "IAP_Bonus_1") return game.Bonus1Count();
  if (productId == "IAP_Bonus_2") return game.Bonus2Count();
  if (productId == "IAP_Bonus_3") return game.Bonus3Count();
  // Every other id gets the fourth bonus count, so callers should ask only for bonus items.
  return game.Bonus4Count();
}

void SetInteractable(const Ref<Node>& node, bool interactable) {
  if (Node* n = node.Get(); n != nullptr && n->GetUi() != nullptr) n->GetUi()->interactable = interactable;
}

}  // namespace

void ShopItem::OnDestroy() { Unsubscribe(); }

void ShopItem::SetItem() {
  isPurchased = false;
  SetShown(lockedMark, false);
  if (productID == "IAP_Hero_Warrior") {
    // The Warrior comes with the game.
    SetShown(buyWithGoldButton, false);
    SetShown(ownedMark, true);
    return;
  }
  PurchasingManager* purchasing = PurchasingManager::Instance();
  const IAPProduct* product = purchasing != nullptr ? purchasing->ProductById(productID) : nullptr;
  if (product == nullptr) {
    GetEngine().log.Error("ShopItem: " + productID + " is not in the catalogue");
    SetShown(buyWithGoldButton, false);
    SetShown(ownedMark, false);
    return;
  }
  // The copy must be set before ChangeTranslation, which returns at once without it.
  thisProduct = *product;
  ChangeTranslation();
  // Registers once however often SetItem runs, or the menu would list the entry twice and each
  // language change would be handled twice. The handler holds a Ref and checks it, as the item may
  // be gone by then.
  if (!isRegistered_) {
    isRegistered_ = true;
    if (MenuManager* menu = MenuManager::Instance()) menu->shopItems.emplace_back(GetNode());
    if (LocalizationManager* l10n = LocalizationManager::Instance()) {
      languageToken_ = l10n->LanguageChanged.Subscribe([self = Ref<ShopItem>(this)](const Behaviour*, const auto&) {
        if (ShopItem* item = self.Get()) item->ChangeTranslation();
      });
    }
  }
  const std::string hero = PurchasingManager::GetFeatureIDByProductID(productID);
  // Either sign is enough: the catalogue's mark is lost when the catalogue is rebuilt, the stored
  // hero flag is not.
  const bool owned = product->owned || (!hero.empty() && purchasing->GetFeature(hero));
  isPurchased = owned;
  SetInteractable(GetNode(), !owned);
  SetShown(buyWithGoldButton, !owned);
  SetShown(ownedMark, owned);
  // Undoes a level lock left by an earlier call; the check below sets it again if it still
  // applies.
  SetInteractable(buyWithGoldButton, true);

  GameController* game = GameController::Instance();
  if (bonusCountText && game != nullptr) {
    SetText(bonusCountText, std::to_string(BagCount(*game, productID)));
    const MenuManager* menu = MenuManager::Instance();
    const int level = menu != nullptr ? TutorialLevelOf(productID, *menu) : 0;
    // For level 3 the key is "Level3Stars"; a missing value counts as 0, so the item stays locked
    // until a star is stored.
    if (level > 0 && GetEngine().Prefs().GetInt("Level" + std::to_string(level) + "Stars", 0) == 0) {
      SetInteractable(buyWithGoldButton, false);
      SetShown(lockedMark, true);
      GetTranslatedText(lockedText.Get(), "shop_locked_counter", std::to_string(level));
    }
  }
}

void ShopItem::ChangeTranslation() {
  PurchasingManager* purchasing = PurchasingManager::Instance();
  if (!thisProduct || purchasing == nullptr) return;
  const std::string& name = GetNode().Name();
  if (name.find("Energy") != std::string::npos && titleText) {
    constexpr std::string_view kPrefix = "IAP_Energy_";
    const std::string_view id = thisProduct->productId;
    // The pack's id ends in the energy it gives (the catalogue checks it).
    const std::string_view amount = id.starts_with(kPrefix) ? id.substr(kPrefix.size()) : id;
    long long energy = 0;
    const auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), energy);
    // The whole rest of the id must be a number: "IAP_Energy_20" gives 20, while "20x" would stop
    // early and is shown as plain text instead.
    if (error == std::errc{} && end == amount.data() + amount.size()) {
      GetTranslatedCount(titleText.Get(), "menu_energy_counter", energy);
    } else {
      GetTranslatedText(titleText.Get(), "menu_energy_counter", amount);
    }
  }
  if (Node* locked = lockedText.Get(); locked != nullptr && !locked->GetUi()->key.empty()) {
    // The level is read back from the text's own argument, so a language change need not work out
    // the lock again.
    const std::string level = locked->GetUi()->argument;
    GetTranslatedText(locked, "shop_locked_counter", level);
  }
  // The node's name, not the open panel, decides whether the discounted price is shown; PriceOf
  // still requires a hero product.
  const bool heroEntry = name.find("Hero") != std::string::npos;
  GetTranslatedText(priceText.Get(), "buy_counter", std::to_string(purchasing->PriceOf(*thisProduct, heroEntry)));
}

void ShopItem::ShowInfo(const std::string& value) {
  AudioManager::PlayButtonClick();
  if (MenuManager* menu = MenuManager::Instance()) menu->ShowDialogPanel(value, "Ok");
}

void ShopItem::Unsubscribe() {
  // Zero stands for no subscription, which makes a repeated call harmless.
  if (languageToken_ == 0) return;
  if (LocalizationManager* l10n = LocalizationManager::Instance()) l10n->LanguageChanged.Unsubscribe(languageToken_);
  languageToken_ = 0;
}

}  // namespace cw
