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
#include "platform/sdl/TextFitCheck.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "scenes/Scenes.h"
#include "scenes/SetupLayout.h"

namespace cw {
namespace {

// Builds just the set-up panel under a bare screen node, then measures its whole subtree for each
// pair of language and carousel step. Faults are gathered rather than asserted one by one, so a
// single run reports them together.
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

  test::TextFitCheck fit(fonts);
  for (const std::string_view language : test::CheckedLanguages()) {
    l10n->ChangeLanguage(language);
    // The carousel moves on before each measurement, so the texts are measured after both the
    // language change and the hero change. Nothing here resets it between languages; each language
    // goes on from the hero the last one ended with.
    for (int hero = 0; hero < StartGameManager::kHeroCount; ++hero) {
      setup.NextHeroButton();
      menu.startGamePanel->ForEachInSubtree([&](Node& node) { fit.Text(node, language); });
    }
  }
  // An empty fault list would also result from measuring nothing, so this floor shows that the
  // walk really reached the texts.
  EXPECT_GT(fit.checked, 1000);
  EXPECT_TRUE(fit.faults.empty()) << fit.Report();
}

}  // namespace
}  // namespace cw
