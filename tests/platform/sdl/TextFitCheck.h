#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameConfig.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/Ui.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/Language.h"
#include "scenes/Scenes.h"

namespace cw::test {

// Lays out texts as the window would and keeps those that overflow their element, with where
// and in which language: a panel's check walks it, then reports.
class TextFitCheck {
 public:
  explicit TextFitCheck(sdl::Fonts& fonts) : fonts_(fonts) {}

  // One text element as it shows now (a stretched one takes its parent's room and is not checked).
  void Text(const Node& node, std::string_view language) {
    const UiElement* ui = node.GetUi();
    if (ui == nullptr || ui->kind != UiKind::Text || ui->text.empty() || ui->stretch) return;
    ++checked;
    const sdl::TextBlock block = sdl::LayOutText(fonts_, *ui, ui->text, 1.0F);
    if (block.fits) return;
    std::ostringstream line;
    line << (node.Parent() != nullptr ? node.Parent()->Name() : "") << "/" << node.Name() << " [" << language << "] \""
         << ui->text << "\" needs " << block.width << "x" << block.height << " in " << ui->size.x << "x" << ui->size.y;
    faults.push_back(line.str());
  }
  // Every text shown under `root`.
  void Shown(Node& root, std::string_view language) {
    root.ForEachInSubtree([&](Node& node) {
      if (node.ActiveInHierarchy()) Text(node, language);
    });
  }
  // The first faults, a line each.
  std::string Report() const {
    std::string report = std::to_string(faults.size()) + " texts do not fit:\n";
    for (std::size_t i = 0; i < faults.size() && i < 40; ++i) report += "  " + faults[i] + "\n";
    return report;
  }

  int checked = 0;
  std::vector<std::string> faults;

 private:
  sdl::Fonts& fonts_;
};

// Every language of the options, and the development one, whose longer texts show what would
// overflow in a language still to come.
inline std::vector<std::string_view> CheckedLanguages() {
  std::vector<std::string_view> languages;
  for (int i = 0; i < kLanguageCount; ++i) languages.push_back(LanguageName(i));
  languages.push_back(kPseudoLanguage);
  return languages;
}

// The counts a counted text is checked with: each plural form, and the widest number.
inline constexpr long long kCheckedCounts[] = {0, 1, 2, 5, 21, 9999};

// The main menu scene as the game loads it, headless and quiet, its first tick run.
inline void LoadMenuScene(Engine& engine, const GameConfig& config) {
  engine.log.SetStderrLevel(LogLevel::Error);
  engine.isDrawn = false;
  RegisterScenes(engine, config);
  engine.LoadSceneNow("MainMenu");
  engine.Tick();
}

}  // namespace cw::test
