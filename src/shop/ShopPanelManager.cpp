/*
 * Runs one shop or heroes panel: tabs, the hero's figures, gold purchases and tutorial gifts.
 * Opening goes through OnEnable to SetupShopDialog, which refreshes the entries and the sale
 * badge. The hero texts, the badge and StepHero all follow currentHero, while currentHeroString
 * holds its name for the product id. Gifts follow a stored stage per tutorial: at 2
 * ShowTutorialMasks shows the mask, then GetFreePotion grants the item and stores 3. A panel
 * without heroClassText skips the hero texts and the language subscription.
 */
#include "shop/ShopPanelManager.h"

#include <array>

#include "core/GameController.h"
#include "menus/MenuManager.h"
#include "presentation/AudioManager.h"
#include "presentation/ButtonFace.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"
#include "shop/PurchasingManager.h"
#include "shop/ShopItem.h"

namespace cw {

namespace {

// Must stand in the numeric order of PlayerClass: StepHero turns a class number into an index
// here.
constexpr std::array<const char*, kPlayerClassCount> kHeroNames = {"Warrior",   "Mage",   "Ranger",
                                                                   "Barbarian", "Knight", "Thief"};
constexpr double kLabelSeconds = 1.2;

ShopItem* ItemOf(const Ref<Node>& entry) { return entry ? entry->Get<ShopItem>() : nullptr; }

void Sprite(const Ref<Node>& node, const std::string& sprite) {
  if (Node* n = node.Get(); n != nullptr && n->GetUi() != nullptr) n->GetUi()->sprite = Asset(sprite);
}

}  // namespace

void ShopPanelManager::Awake() {
  // A hero chosen before the panel first showed stays the one shown.
  if (GameController* game = GameController::Instance(); game != nullptr && currentHero.Name().empty()) {
    currentHero = game->mage;
  }
  // Only the shop holds the free items of the tutorials.
  if (tutorialPotionMask || tutorialTorchMask || tutorialScrollMask || tutorialAntidoteMask) WantUpdates();
}

void ShopPanelManager::OnEnable() {
  // OnEnable runs on each opening, so the flag prevents a second subscription. The handler looks
  // its Ref up when the language changes and does nothing if the panel no longer resolves.
  if (!isSubscribed_ && heroClassText) {
    isSubscribed_ = true;
    if (LocalizationManager* l10n = LocalizationManager::Instance()) {
      languageToken_ =
          l10n->LanguageChanged.Subscribe([self = Ref<ShopPanelManager>(this)](const Behaviour*, const auto&) {
            if (ShopPanelManager* panel = self.Get()) panel->ChangeText();
          });
    }
  }
  // A label left floating when the panel closed would stand still on the next opening.
  for (const Ref<Node>& label : addBonus) SetShown(label, false);
  SetupShopDialog();
  ShowTutorialMasks();
}

void ShopPanelManager::Update() { ShowTutorialMasks(); }

void ShopPanelManager::OnDestroy() { Unsubscribe(); }

void ShopPanelManager::OpenShopDialog() {
  // Activating an active node brings no new OnEnable, so an open panel is set up directly; doing
  // so for a closed one would run the setup twice.
  if (GetNode().ActiveSelf()) {
    SetupShopDialog();
  } else {
    GetNode().SetActive(true);  // OnEnable sets it up
  }
}

void ShopPanelManager::SetupShopDialog() {
  // Picks the Mage for a first opening where hero texts exist. Later openings keep the hero last
  // shown, and ChooseHeroToBuy sets the flag beforehand to keep its own choice.
  if (!wasOpenedBefore && heroClassText) {
    if (GameController* game = GameController::Instance()) currentHero = game->mage;
    currentHeroString = currentHero.Name();
    ChangeText();
  }
  wasOpenedBefore = true;
  // Stars won and coins spent since the last visit change what is for sale.
  EnableItems();
  AddOrRemoveBadge();
}

void ShopPanelManager::EnableItems() {
  for (const Ref<Node>& entry : shopItemsList) {
    if (ShopItem* item = ItemOf(entry)) item->SetItem();
  }
}

void ShopPanelManager::BuyWithGoldButton(std::string itemID) {
  AudioManager::PlayButtonClick();
  // A bare prefix is completed with the hero shown: for the Knight, "IAP_Hero_" becomes
  // "IAP_Hero_Knight", the same id ChooseHeroToBuy gives the entry. Other ids go through
  // unchanged.
  if (itemID == "IAP_Hero_") itemID += currentHeroString;
  GetEngine().log.Info("Buy with gold " + itemID);
  PurchasingManager* purchasing = PurchasingManager::Instance();
  if (purchasing == nullptr) {
    GetEngine().log.Error("Buy with gold: the shop is not open for business");
    return;
  }
  // The grant itself tells the set-up panel of new heroes and items.
  purchasing->BuyItemWithGold(itemID);
}

void ShopPanelManager::GetFreePotion() {
  AudioManager::PlayButtonClick();
  Engine& e = GetEngine();
  GameController* game = GameController::Instance();
  MenuManager* menu = MenuManager::Instance();
  if (game == nullptr) return;
  struct FreeItem {
    const char* key;
    Ref<Node>* mask;
    int kind;  // 1 potion, 2 antidote, 3 scroll, 4 torch
  };
  // Order matters when several gifts are due: the loop stops at the first with stage 2, so one
  // press grants one item and the next needs another press.
  const FreeItem items[] = {{"SecondTutorial", &tutorialPotionMask, 1},
                            {"TorchTutorial", &tutorialTorchMask, 4},
                            {"ScrollTutorial", &tutorialScrollMask, 3},
                            {"AntidoteTutorial", &tutorialAntidoteMask, 2}};
  bool taken = false;
  for (const FreeItem& item : items) {
    if (e.Prefs().GetInt(item.key, 0) != 2) continue;
    SetShown(*item.mask, false);
    if (item.kind == 1 && menu != nullptr) {
      SetShown(menu->infoPanel, true);
      SetShown(menu->ShopInfoPanel(3), true);
    }
    {
      // The stage and the item are stored together: the free item is taken exactly once.
      const PreferencesBatch batch(e.Prefs());
      e.Prefs().SetInt(item.key, 3);
      switch (item.kind) {
        case 2:
          game->Bonus2Count(1);
          break;
        case 3:
          game->Bonus3Count(1);
          break;
        case 4:
          game->Bonus4Count(1);
          break;
        default:
          game->Bonus1Count(1);
          break;
      }
    }
    FloatBonusLabel(item.kind, 1);
    taken = true;
    break;
  }
  if (!taken) e.log.Warning("GetFreePotion: no free item is due");
  EnableItems();
  if (taken && menu != nullptr && menu->onProfileItemsChanged) menu->onProfileItemsChanged();
}

void ShopPanelManager::ButtonClosePressed() {
  AudioManager::PlayButtonClick();
  CloseDialog();
}

void ShopPanelManager::CloseDialog() {
  GetEngine().log.Info("Shop : CloseDialog");
  GetNode().SetActive(false);
  MenuManager* menu = MenuManager::Instance();
  // The flag is cleared as it is used, so it steers one closing only. The start-game panel takes
  // precedence when both flags are set.
  if (returnToStartGamePanel) {
    returnToStartGamePanel = false;
    if (menu != nullptr) SetShown(menu->startGamePanel, true);
  } else if (returnToHeroesPanel) {
    returnToHeroesPanel = false;
    if (menu != nullptr) SetShown(menu->heroesPanel, true);
  }
}

void ShopPanelManager::SelectTab(const Ref<Node>& tab) {
  AudioManager::PlayButtonClick();
  ShowTab(tab);
}

// Brightens the button whose table name equals the page's node name, so a page named otherwise
// leaves all four dark. A null tab changes nothing, and the tab already open is not hidden first.
void ShopPanelManager::ShowTab(const Ref<Node>& tab) {
  Node* page = tab.Get();
  if (page == nullptr) return;
  const std::pair<const char*, Ref<Node>*> buttons[] = {{"EnergyPanel", &energyButton},
                                                        {"CoinsPanel", &coinsButton},
                                                        {"BonusPanel", &bonusButton},
                                                        {"OtherPanel", &otherButton}};
  for (const auto& [name, button] : buttons) {
    if (Node* b = button->Get()) SetButtonFace(*b, page->Name() == name ? ButtonFace::Bright : ButtonFace::Dark);
  }
  if (currentActiveTab && currentActiveTab.Get() != page) SetShown(currentActiveTab, false);
  page->SetActive(true);
  currentActiveTab = tab;
}

void ShopPanelManager::SelectTabFor(const std::string& rewardType) {
  if (rewardType == "energy") {
    returnToStartGamePanel = true;
    SelectTab(energyPanel);
  } else {
    SelectTab(coinsPanel ? coinsPanel : bonusPanel);
  }
}

void ShopPanelManager::ChooseHeroToBuy(const std::string& heroClass) {
  AudioManager::PlayButtonClick();
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  const PlayerClass hero = PlayerClassFromName(heroClass).value_or(PlayerClass::Mage);
  currentHero = game->GetCharacterByPlayerClass(hero);
  currentHeroString = currentHero.Name();
  wasOpenedBefore = true;  // the first opening shows this hero, not the Mage
  Sprite(heroImage, "portrait_" + currentHero.Name());
  ChangeText();
  AddOrRemoveBadge();
  if (shopItemsList.empty()) return;
  if (ShopItem* entry = ItemOf(shopItemsList.front())) {
    // The id must change before SetItem, or the entry would be refreshed for the hero shown
    // before.
    entry->productID = "IAP_Hero_" + currentHero.Name();
    entry->SetItem();
  }
}

void ShopPanelManager::StepHero(int step) {
  const int count = kPlayerClassCount;
  const int shown = static_cast<int>(currentHero.GetPlayerClass());
  // C++ remainders keep the sign, so count is added before the second remainder: with six classes,
  // step -1 from 0 gives (-1 + 6) % 6 = 5, the Thief, and step +1 from 5 gives 0, the Warrior.
  ChooseHeroToBuy(kHeroNames[static_cast<std::size_t>(((shown + step) % count + count) % count)]);
}

void ShopPanelManager::AddOrRemoveBadge() {
  if (!saleBadge) return;
  const PurchasingManager* purchasing = PurchasingManager::Instance();
  const bool open = purchasing != nullptr && purchasing->IsFirstHeroDiscountOpen() &&
                    !purchasing->GetHeroFeature(currentHero.GetPlayerClass());
  SetShown(saleBadge, open);
}

void ShopPanelManager::ChangeText() {
  if (!heroClassText) return;
  GameController* game = GameController::Instance();
  // Asks the game again by class, since currentHero is a copy taken when the hero was chosen; the
  // copy serves only when there is no GameController.
  const Character& hero = game != nullptr ? game->GetCharacterByPlayerClass(currentHero.GetPlayerClass()) : currentHero;
  GetTranslatedText(heroClassText.Get(), hero.Name());
  GetTranslatedText(movementRatingText.Get(), "steps_counter", std::to_string(hero.MovementRate()));
  // Turned round so that a smaller damage ratio reads as a better defence: a ratio of 1 shows 3, a
  // ratio of 3 shows 1.
  GetTranslatedText(damageRatioText.Get(), "defence_counter", std::to_string(4 - hero.DamageRatio()));
  GetTranslatedText(abilityText.Get(), hero.SpecialDescription());
}

void ShopPanelManager::Unsubscribe() {
  // Token 0 means no subscription is held; clearing it below makes a repeated call do nothing.
  if (languageToken_ == 0) return;
  if (LocalizationManager* l10n = LocalizationManager::Instance()) l10n->LanguageChanged.Unsubscribe(languageToken_);
  languageToken_ = 0;
}

void ShopPanelManager::FloatBonusLabel(int kind, int count) {
  const auto index = static_cast<std::size_t>(kind - 1);
  // Kinds 1..4 use places 0..3. Kind 0 would wrap to a huge index, so it is refused before
  // addBonus is read.
  if (kind < 1 || index >= addBonus.size() || !addBonus[index]) return;
  Node& label = *addBonus[index];
  SetText(addBonus[index], "+" + std::to_string(count));
  label.SetActive(false);  // a label already floating starts again
  label.SetActive(true);
  if (Animator* animator = label.GetAnimator()) animator->SetTrigger("addBonus");
  if (!GetNode().ActiveInHierarchy()) return;  // seen next time, hidden by OnEnable
  // The label is a parameter and not a capture: the coroutine keeps its parameters, while captures
  // would die with this temporary lambda before the wait ends.
  StartRoutine([](Ref<Node> shown) -> Routine {
    co_await Wait(kLabelSeconds);
    SetShown(shown, false);
  }(label));
}

void ShopPanelManager::ShowTutorialMasks() {
  const Preferences& prefs = GetEngine().Prefs();
  const std::pair<const char*, Ref<Node>*> masks[] = {{"SecondTutorial", &tutorialPotionMask},
                                                      {"TorchTutorial", &tutorialTorchMask},
                                                      {"ScrollTutorial", &tutorialScrollMask},
                                                      {"AntidoteTutorial", &tutorialAntidoteMask}};
  for (const auto& [key, mask] : masks) {
    if (!*mask) continue;
    const bool due = prefs.GetInt(key, 0) == 2;
    // Runs every frame from Update, so a mask already in the right state is left alone and the
    // items tab opens only when a mask has to appear.
    if (due == IsShown(*mask)) continue;
    SetShown(*mask, due);
    // A free item waits on the items tab: open it there.
    if (due) ShowTab(bonusPanel);
  }
}

}  // namespace cw
