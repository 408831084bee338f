// Every text of the main menu's hub, its questions, hints and dialogs fits its element in every
// language (the set-up, shop and end-of-run panels have checks of their own).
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
#include "presentation/Translation.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

TEST(MenuTextFitTest, EveryTextOfTheMenuHubFitsInEveryLanguage) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  Engine engine;
  test::LoadMenuScene(engine, *loaded.config);
  MenuManager& menu = *engine.GetInstance<MenuManager>();
  // Everything the hub may show at once, the panels the other checks cover aside.
  Node* screen = engine.Find("MenuScreen");
  ASSERT_NE(screen, nullptr);
  const std::vector<Node*> others = {menu.startGamePanel.Get(), menu.shopPanel.Get(), menu.heroesPanel.Get()};
  screen->ForEachInSubtree([&](Node& node) {
    if (std::find(others.begin(), others.end(), &node) == others.end()) node.SetActive(true);
  });
  for (Node* other : others) {
    if (other != nullptr) other->SetActive(false);
  }
  engine.Tick();
  LocalizationManager* l10n = engine.GetInstance<LocalizationManager>();
  ASSERT_NE(l10n, nullptr);
  sdl::Fonts fonts(engine.log, l10n->europeanFont.Name());
  ASSERT_TRUE(fonts.Ready());
  // What the code writes into the dialog.
  const std::vector<std::string> dialogKeys = {"no_internet_connection", "resume_refunded", "resume_abandoned"};

  test::TextFitCheck fit(fonts);
  for (const std::string_view language : test::CheckedLanguages()) {
    l10n->ChangeLanguage(language);
    engine.Tick();
    fit.Shown(*screen, language);
    Node* text = menu.dialogPanel->FindInSubtree("DialogText");
    for (const std::string& key : dialogKeys) {
      GetTranslatedText(text, key);
      fit.Text(*text, language);
    }
    for (const char* key : {"menu_watch_energy", "menu_watch_gold"}) {
      for (const long long count : test::kCheckedCounts) {
        GetTranslatedCount(menu.suggestRewardText.Get(), key, count);
        fit.Text(*menu.suggestRewardText, language);
      }
    }
  }
  EXPECT_GT(fit.checked, 300);
  EXPECT_TRUE(fit.faults.empty()) << fit.Report();
}

}  // namespace
}  // namespace cw
