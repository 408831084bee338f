/*
 * Draws one day of the daily-bonus panel and plays the opening of its cover. SetBonus parses the
 * gift text, then sets the label, picture, amount and cover; ActivateBonus starts a routine that
 * fades the cover and swaps in what was really given. SetBonus has to run first, because the
 * routine only overwrites the parts of the tile that it receives a value for.
 */
#include "menus/DailyBonusElement.h"

#include <algorithm>

#include "platform/Ui.h"
#include "presentation/Translation.h"

namespace cw {

namespace {

// Past the end it returns a static empty string, so the reference stays valid, and ShowPicture
// then leaves the old picture in place.
const std::string& At(const std::vector<std::string>& list, std::size_t i) {
  static const std::string none;
  return i < list.size() ? list[i] : none;
}

// The five heroes a gift may name, in the order of the tile's pictures.
int HeroIndex(PlayerClass hero) {
  switch (hero) {
    case PlayerClass::Mage:
      return 0;
    case PlayerClass::Ranger:
      return 1;
    case PlayerClass::Barbarian:
      return 2;
    case PlayerClass::Knight:
      return 3;
    case PlayerClass::Thief:
      return 4;
    // Warrior has no picture of its own and ends at 5, the slot HeroPicture also uses when no hero
    // is named.
    case PlayerClass::Warrior:
      break;
  }
  return 5;
}

}  // namespace

const std::string& DailyBonusElement::ItemPicture(int item) const {
  // Item 3 reads index 2; 0 or anything above 4 reads index 4.
  return At(bonusSprites, static_cast<std::size_t>(item >= 1 && item <= 4 ? item - 1 : 4));
}

const std::string& DailyBonusElement::HeroPicture(std::optional<PlayerClass> hero) const {
  return At(heroSprites, static_cast<std::size_t>(hero ? HeroIndex(*hero) : 5));
}

void DailyBonusElement::ShowPicture(const std::string& sprite) {
  if (Node* image = bonusImage.Get(); image != nullptr && image->GetUi() != nullptr && !sprite.empty()) {
    image->GetUi()->sprite = Asset(sprite);
  }
}

void DailyBonusElement::SetBonus(const std::string& value, int bonusDay) {
  GetTranslatedText(dayText.Get(), "days_counter", std::to_string(dayIndex + 1));
  SetShown(anotherBonusText, false);
  SetShown(bonusText, true);
  bonus = value;
  const DailyGift gift = ParseDailyGift(value);
  switch (gift.type) {
    case DailyGift::Type::coins:
    case DailyGift::Type::energy:
      SetText(bonusText, std::to_string(gift.amount));
      ShowPicture(gift.type == DailyGift::Type::coins ? coinsSprite : energySprite);
      break;
    case DailyGift::Type::hero:
      SetShown(bonusText, false);
      ShowPicture(HeroPicture(gift.hero));
      break;
    case DailyGift::Type::bonus: {
      SetShown(bonusText, false);
      SetShown(anotherBonusText, true);
      Node* count = anotherBonusText.Get();
      if (count != nullptr) {
        Node* child = count;  // the count is the element's child text when it has one
        for (Node* c : count->Children()) {
          child = c;
          break;
        }
        SetText(Ref<Node>(child), "x" + std::to_string(gift.amount));
      }
      ShowPicture(ItemPicture(gift.item));
      break;
    }
    case DailyGift::Type::none:
      SetShown(bonusText, false);
      break;
  }
  // The days collected this week show open; today and the days to come stay covered.
  const int given = std::clamp(bonusDay, 0, 7);
  // bonusDay already counts today: at 3, indexes 0 and 1 are open while 2 and later are covered.
  // At 0 or 1 the whole week is covered.
  SetShown(lockPanel, dayIndex >= given - 1);
}

// The strings are taken by value because the routine outlives the call that passed them.
Routine DailyBonusElement::UnlockAnimation(std::string givenPicture, std::string givenAmount) {
  std::vector<Ref<Node>> pictures;
  std::vector<std::uint8_t> alphas;
  if (Node* cover = lockPanel.Get()) {
    cover->ForEachInSubtree([&](Node& n) {
      if (const UiElement* ui = n.GetUi(); ui != nullptr && ui->kind != UiKind::Text) {
        pictures.emplace_back(n);
        // The starting alphas are kept so that fade scales from them, not from an already faded
        // value: 200 at 0.5 gives 100, and 1.0 restores 200.
        alphas.push_back(ui->color.a);
      }
    });
  }
  auto fade = [&](float a) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      if (Node* n = pictures[i].Get())
        n->GetUi()->color.a = static_cast<std::uint8_t>(static_cast<float>(alphas[i]) * a);
    }
  };
  for (float a = 1.0F; a > 0.0F;) {
    a -= 0.01F;
    // Repeated float steps can carry a below zero, which an unsigned alpha cannot hold.
    fade(std::max(a, 0.0F));
    co_await NextFrame();
  }
  SetShown(lockPanel, false);
  // The cover is whole again for the next time the panel opens on another day.
  fade(1.0F);
  ShowPicture(givenPicture);
  // An empty amount leaves the text as SetBonus set it; coins given in place of a hero need it
  // shown again.
  if (!givenAmount.empty()) {
    SetShown(bonusText, true);
    SetText(bonusText, givenAmount);
  }
}

void DailyBonusElement::ActivateBonus(const std::string& givenPicture, const std::string& givenAmount) {
  StartRoutine(UnlockAnimation(givenPicture, givenAmount));
}

}  // namespace cw
