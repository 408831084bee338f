// Every text of the main menu's hub, its questions, hints and dialogs fits its element in every
// language (the set-up, shop and end-of-run panels have checks of their own).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "menus/MenuManager.h"
#include "platform/Ui.h"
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
  engine.log.SetStderrLevel(LogLevel::Error);
  engine.isDrawn = false;
  RegisterScenes(engine, *loaded.config);
  engine.LoadSceneNow("MainMenu");
  engine.Tick();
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

  std::vector<std::string> faults;
  int checked = 0;
  const auto check = [&](const Node& node, const UiElement& ui, int language) {
    ++checked;
    const sdl::TextBlock block = sdl::LayOutText(fonts, ui, ui.text, 1.0F);
    if (block.fits) return;
    std::ostringstream line;
    line << node.Parent()->Name() << "/" << node.Name() << " [" << LanguageName(language) << "] \"" << ui.text
         << "\" needs " << block.width << "x" << block.height << " in " << ui.size.x << "x" << ui.size.y;
    faults.push_back(line.str());
  };
  for (int language = 0; language < kLanguageCount; ++language) {
    l10n->ChangeLanguage(static_cast<Language>(language));
    engine.Tick();
    screen->ForEachInSubtree([&](Node& node) {
      if (!node.ActiveInHierarchy()) return;
      const UiElement* ui = node.GetUi();
      if (ui == nullptr || ui->kind != UiKind::Text || ui->text.empty() || ui->stretch) return;
      check(node, *ui, language);
    });
    Node* text = menu.dialogPanel->FindInSubtree("DialogText");
    for (const std::string& key : dialogKeys) {
      GetTranslatedText(text, key);
      check(*text, *text->GetUi(), language);
    }
    GetTranslatedText(menu.suggestRewardText.Get(), "menu_watch_energy", "9999");
    check(*menu.suggestRewardText, *menu.suggestRewardText->GetUi(), language);
  }
  EXPECT_GT(checked, 300);
  std::string report;
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) report += "  " + faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:\n" << report;
}

}  // namespace
}  // namespace cw
