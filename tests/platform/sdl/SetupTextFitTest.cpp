// Every text of the set-up panel fits its element in every language, for
// every hero the carousel can show and every card of the level list.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "menus/MenuManager.h"
#include "menus/StartGameManager.h"
#include "platform/Ui.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "scenes/Scenes.h"
#include "scenes/SetupLayout.h"

namespace cw {
namespace {

TEST(SetupTextFitTest, EveryTextOfTheSetUpPanelFitsInEveryLanguageForEveryHero) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  Engine engine;
  engine.log.SetStderrLevel(LogLevel::Error);
  BuildGameState(engine, *loaded.config);
  MenuManager& menu = engine.CreateNode("MenuManager").Add<MenuManager>();
  Node& screen = engine.CreateNode("Screen");
  screen.AddUi(UiKind::Panel);
  BuildSetupPanel(engine, screen, menu, *loaded.config);
  menu.startGamePanel->SetActive(true);
  engine.Tick();
  StartGameManager& setup = *menu.startGamePanel->Get<StartGameManager>();
  LocalizationManager* l10n = engine.GetInstance<LocalizationManager>();
  ASSERT_NE(l10n, nullptr);
  sdl::Fonts fonts(engine.log, l10n->europeanFont.Name());
  ASSERT_TRUE(fonts.Ready());

  std::vector<std::string> faults;
  int checked = 0;
  for (int language = 0; language < kLanguageCount; ++language) {
    l10n->ChangeLanguage(static_cast<Language>(language));
    for (int hero = 0; hero < StartGameManager::kHeroCount; ++hero) {
      setup.NextHeroButton();
      menu.startGamePanel->ForEachInSubtree([&](Node& node) {
        const UiElement* ui = node.GetUi();
        if (ui == nullptr || ui->kind != UiKind::Text || ui->text.empty() || ui->stretch) return;
        ++checked;
        const sdl::TextBlock block = sdl::LayOutText(fonts, *ui, ui->text, 1.0F);
        if (block.fits) return;
        std::ostringstream line;
        line << node.Parent()->Name() << "/" << node.Name() << " [" << LanguageName(language) << "] \"" << ui->text
             << "\" needs " << block.width << "x" << block.height << " in " << ui->size.x << "x" << ui->size.y;
        faults.push_back(line.str());
      });
    }
  }
  EXPECT_GT(checked, 1000);
  std::string report;
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) report += "  " + faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:\n" << report;
}

}  // namespace
}  // namespace cw
