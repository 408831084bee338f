// Every text of the level screen, shown or hidden, fits its element in every
// language with the fonts the game draws it with. Texts the code writes at run
// time are found in the sources, so a new message is checked as soon as it is used.
// And the pieces of the HUD keep clear of each other on every screen shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "menus/AnotherLifeManager.h"
#include "menus/EndScreenManager.h"
#include "platform/Ui.h"
#include "platform/sdl/TextFitCheck.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/CsvTable.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "scenes/InventoryStripLayout.h"
#include "sim/RunSession.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArgument = "99";  // stands for every "{0}": counts and step numbers

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// What an element may show: a translation key, or a plain text (numbers).
struct Shown {
  std::string key;
  std::string plain;
  friend bool operator<(const Shown& a, const Shown& b) { return std::tie(a.key, a.plain) < std::tie(b.key, b.plain); }
};

// The keys the code writes into the state line, the death counter and the dialog, from every source file.
struct CodeKeys {
  std::set<std::string> state, step, dialog, dialogButton;
};

CodeKeys ScanSources() {
  const std::regex state(R"re(SetState(?:Text|Count)\("(\w+)"\s*[,)])re");
  const std::regex step(R"re(GetTranslatedText\(\s*[\w.>-]*stepText[^,;]*,\s*"(\w+)")re");
  const std::regex dialog(R"re(ShowDialog(?:Panel)?\("(\w+)",\s*"(\w+)"\))re");
  CodeKeys keys;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(CW_SOURCE_DIR) / "src")) {
    if (!entry.is_regular_file()) continue;
    const std::string text = Read(entry.path());
    auto scan = [&](const std::regex& pattern, auto&& take) {
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) take(*it);
    };
    scan(state, [&](const std::smatch& m) { keys.state.insert(m[1].str()); });
    scan(step, [&](const std::smatch& m) { keys.step.insert(m[1].str()); });
    scan(dialog, [&](const std::smatch& m) {
      keys.dialog.insert(m[1].str());
      keys.dialogButton.insert(m[2].str());
    });
  }
  return keys;
}

// The rectangle a text is laid out in, in reference pixels: its own size, or
// its parent's less the insets when it stretches (the screen is at its narrowest, 4:3).
glm::vec2 BoxOf(const Node& node) {
  const UiElement* ui = node.GetUi();
  if (ui == nullptr) return {960.0F, 720.0F};
  if (!ui->stretch) return ui->size;
  const glm::vec2 parent = node.Parent() != nullptr ? BoxOf(*node.Parent()) : glm::vec2(960.0F, 720.0F);
  return parent - 2.0F * ui->offset;
}

std::string PathOf(const Node& node) {
  std::string path = node.Name();
  for (const Node* up = node.Parent(); up != nullptr; up = up->Parent()) path = up->Name() + "/" + path;
  return path;
}

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    ReplayHeader header;
    header.level.tileCount = 4;  // the board does not matter here, only the screen over it
    session = std::make_unique<RunSession>(*loaded.config, header);
    session->Tick();
  }

  std::unique_ptr<RunSession> session;
};

TEST_F(TextFitTest, EveryTextOfTheLevelScreenFitsInEveryLanguage) {
  Engine& engine = session->GetEngine();
  SceneController& scene = *session->Scene();
  LocalizationManager* l10n = engine.GetInstance<LocalizationManager>();
  ASSERT_NE(l10n, nullptr);
  Node* screen = engine.Find("LevelScreen");
  ASSERT_NE(screen, nullptr);

  // The fonts must be there: without them nothing is measured and nothing would fail.
  std::set<std::string> fontFiles;
  for (int language = 0; language < kLanguageCount; ++language) {
    l10n->ChangeLanguage(static_cast<Language>(language));
    const std::string font = l10n->GetFont().Name();
    fontFiles.insert(font.substr(0, font.rfind('#')));
  }
  for (const std::string& file : fontFiles) {
    ASSERT_TRUE(fs::exists(file)) << "font " << file
                                  << " is missing: install fonts-noto-core and fonts-noto-cjk (make deps)";
  }

  // Who writes what at run time.
  const CodeKeys code = ScanSources();
  ASSERT_GT(code.state.size(), 20U) << "the scan found too few state messages to be looking in the right places";
  ASSERT_FALSE(code.step.empty());
  ASSERT_FALSE(code.dialog.empty());
  std::map<const UiElement*, std::set<Shown>> written;
  auto write = [&](const Ref<Node>& node, const std::set<std::string>& keys) {
    ASSERT_NE(node.Get(), nullptr);
    for (const std::string& key : keys) written[node->GetUi()].insert({key, ""});
  };
  write(scene.stateText, code.state);
  write(scene.stepText, code.step);
  write(scene.dialogPanel->FindChild("DialogText"), code.dialog);
  write(scene.dialogPanel->FindChild("ButtonText"), code.dialogButton);
  // The hero card carries the class the run is played with: any of them.
  GameController& game = *engine.GetInstance<GameController>();
  for (int c = 0; c < kPlayerClassCount; ++c) {
    const Character& hero = game.GetCharacterByPlayerClass(static_cast<PlayerClass>(c));
    write(scene.heroInfoPanel->FindChild("Title"), {hero.Name()});
    write(scene.heroInfoPanel->FindChild("Body"), {hero.SpecialDescription()});
  }
  const PlayerManager& hero = *scene.playerManager.at(0);
  for (const Ref<Node>* count : {&hero.healBonusText, &hero.antidoteBonusText, &hero.scrollBonusText,
                                 &hero.torchBonusText, &hero.poisonStatusText, &hero.clairvoyanceAbilityCounterText}) {
    ASSERT_NE(count->Get(), nullptr);
    written[(*count)->GetUi()].insert({"", kArgument});
  }

  // The options over the pause screen name the language chosen.
  if (Node* language = scene.pausePanel->FindInSubtree("LanguageText")) {
    std::set<std::string> names;
    for (int i = 0; i < kLanguageCount; ++i) names.insert("language_" + std::string(LanguageName(i)));
    write(Ref<Node>(*language), names);
  }

  // The panels that close a run: the keys they fill in, and the widest numbers they write.
  const EndScreenManager& end = *scene.EndScreenPanel->Get<EndScreenManager>();
  write(end.endscreenText, {"game_status_you_win", "game_status_defeated"});
  write(end.scoreText, {"score_winscreen"});
  write(end.experienceRewardPanelOnWin, {"game_character_exp"});
  write(end.experienceRewardPanelOnLose, {"game_character_exp"});
  write(end.leaderboardStateText, {"leaderboard_no_connection"});
  write(end.leaderboardText, {"mess_tutorial_for_dummies_6", "mess_tutorial_for_dummies_10", "mess_ghost_tutorial_23"});
  const std::pair<const Ref<Node>*, const char*> numbers[] = {
      {&end.coinsRewardText, "+9999"},   {&end.addCoins, "+20"},
      {&end.coinsForRewardText, "9999"}, {&end.levelUpText, "99"},
      {&end.rewardText, "+9999"},        {&scene.AnotherLifePanel->Get<AnotherLifeManager>()->timer, "5"},
      {&hero.stepCountText, "99"},       {&scene.coinsFoundText, "+9999"}};
  for (const auto& [node, plain] : numbers) {
    ASSERT_NE(node->Get(), nullptr);
    written[(*node)->GetUi()].insert({"", plain});
  }

  // The leaderboard's rows at their widest: a 16-letter name marked as the player's own.
  for (Node* row = screen->FindInSubtree("LeaderboardRow1"); row != nullptr;) {
    for (const auto& [part, widest] :
         {std::pair{"Rank", "99999"}, std::pair{"Name", "WWWWWWWWWWWWWWWW (You)"}, std::pair{"Score", "99999"}}) {
      written[row->FindInSubtree(part)->GetUi()].insert({"", widest});
    }
    const std::string next = "LeaderboardRow" + std::to_string(std::stoi(row->Name().substr(14)) + 1);
    row = screen->FindInSubtree(next);
  }
  if (Node* refusal = screen->FindInSubtree("NickError")) {
    write(Ref<Node>(*refusal), {"nick_taken", "nick_invalid", "nick_too_often", "leaderboard_no_connection"});
  }

  for (const char* button : {"SpeedUpButton", "SpeedDownButton"}) {
    Node* speed = screen->FindInSubtree(button)->FindInSubtree("Speed");
    ASSERT_NE(speed, nullptr);
    written[speed->GetUi()].insert({"", speed->GetUi()->text});
  }

  // Every text element under the screen, shown or not, with what it may show.
  struct Checked {
    const UiElement* ui;
    std::string path;
    glm::vec2 box;
    std::set<Shown> shown;
  };
  std::vector<Checked> texts;
  std::vector<std::string> faults;
  screen->ForEachInSubtree([&](Node& node) {
    const UiElement* ui = node.GetUi();
    if (ui == nullptr || ui->kind != UiKind::Text) return;
    Checked text{ui, PathOf(node), BoxOf(node), {}};
    if (auto it = written.find(ui); it != written.end()) text.shown = it->second;
    if (!ui->key.empty()) text.shown.insert({ui->key, ""});
    if (text.shown.empty()) {
      faults.push_back(text.path + ": shows no key the check knows of; give it one or list what the code writes");
      return;
    }
    texts.push_back(std::move(text));
  });
  // Each hint is filled from its own pair of keys.
  for (Node* hint : scene.backgroundInfoPanel->Children()) {
    for (const char* part : {"Title", "Body"}) {
      const Node* text = hint->FindChild(part);
      const std::string expected = hint->Name() + (part[0] == 'T' ? "_title" : "_body");
      if (text == nullptr || text->GetUi() == nullptr || text->GetUi()->key != expected) {
        faults.push_back(PathOf(*hint) + "/" + part + ": should carry the key " + expected);
      }
    }
  }

  // Every key in every column: a missing text would show the key itself.
  const CsvTable table = CsvTable::Parse(Read(fs::path(CW_SOURCE_DIR) / "data/strings.csv"), "data/strings.csv");
  std::map<std::string, const CsvTable::Row*> rows;
  for (const CsvTable::Row& row : table.rows) rows.emplace(row.cells.at(0), &row);
  std::set<std::string> keys;
  for (const Checked& text : texts) {
    for (const Shown& s : text.shown) {
      if (!s.key.empty()) keys.insert(s.key);
    }
  }
  for (const std::string& key : keys) {
    if (!l10n->Service().HasKey(key)) faults.push_back("key " + key + ": the running game has no text for it");
    auto row = rows.find(key);
    if (row == rows.end()) {
      faults.push_back("key " + key + ": not in data/strings.csv");
      continue;
    }
    for (std::size_t column = 1; column < table.header.size(); ++column) {
      if (column >= row->second->cells.size() || row->second->cells[column].empty()) {
        faults.push_back("key " + key + ": no " + table.header[column] + " text");
      }
    }
  }

  engine.log.SetCapture(true);
  sdl::Fonts fonts(engine.log, l10n->europeanFont.Name());
  ASSERT_TRUE(fonts.Ready());
  for (const std::string_view language : test::CheckedLanguages()) {
    l10n->ChangeLanguage(language);
    const std::string name(language);
    int checked = 0;
    for (const Checked& text : texts) {
      for (const Shown& s : text.shown) {
        UiElement element = *text.ui;
        // A counted text in each of its forms, any other with the widest argument.
        std::vector<std::string> forms = {s.plain};
        if (!s.key.empty()) {
          forms = {l10n->GetTranslatedText(s.key, kArgument)};
          if (l10n->Service().HasPluralForms(s.key)) {
            for (const long long count : test::kCheckedCounts) forms.push_back(l10n->GetTranslatedCount(s.key, count));
          }
          element.font = l10n->GetFont();  // what the translation call gives the element
        }
        for (const std::string& shown : forms) {
          const sdl::TextBlock block = sdl::LayOutText(fonts, element, shown, 1.0F, text.box);
          ++checked;
          if (block.fits) continue;
          std::ostringstream line;
          line << text.path << " [" << name << "] " << (s.key.empty() ? "(plain)" : s.key) << ": \"" << shown
               << "\" needs " << block.width << "x" << block.height << " px at " << block.pixelSize << " px in "
               << text.box.x << "x" << text.box.y;
          faults.push_back(line.str());
        }
      }
    }
    std::cout << "text fit: " << checked << " texts checked in " << name << "\n";
  }
  EXPECT_FALSE(engine.log.Contains("cannot open font")) << "a font would not open; see the log above";

  std::string report;
  for (const std::string& fault : faults) report += "  " + fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit or are not translated:\n" << report;
}

// A rectangle in reference pixels, from the bottom-left.
struct Rect {
  glm::vec2 min{0.0F}, max{0.0F};
  bool Overlaps(const Rect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  bool Inside(const Rect& o) const {
    return min.x >= o.min.x && min.y >= o.min.y && max.x <= o.max.x && max.y <= o.max.y;
  }
};

// Where an element lies: its pivot at the parent's anchor plus offset, or the parent less the insets.
Rect Placed(const UiElement& ui, const Rect& parent) {
  if (ui.stretch) return {parent.min + ui.offset, parent.max - ui.offset};
  const glm::vec2 at = parent.min + ui.anchor * (parent.max - parent.min) + ui.offset - ui.pivot * ui.size;
  return {at, at + ui.size};
}

Rect RectOf(const Node& node, const Rect& screen) {
  const Rect parent =
      node.Parent() != nullptr && node.Parent()->GetUi() != nullptr ? RectOf(*node.Parent(), screen) : screen;
  return Placed(*node.GetUi(), parent);
}

// The rectangles of a piece and of everything that may show in it.
std::vector<Rect> Parts(Node& piece, const Rect& screen) {
  std::vector<Rect> parts;
  piece.ForEachInSubtree([&](Node& part) { parts.push_back(RectOf(part, screen)); });
  return parts;
}

std::string Describe(const Rect& r) {
  std::ostringstream s;
  s << "(" << r.min.x << "," << r.min.y << ")-(" << r.max.x << "," << r.max.y << ")";
  return s.str();
}

TEST_F(TextFitTest, TheHudPiecesKeepClearOfEachOtherOnEveryScreenShape) {
  Engine& engine = session->GetEngine();
  SceneController& scene = *session->Scene();
  PlayerManager& hero = *scene.playerManager.at(0);
  // At their widest: the longest step bar of any class and every inventory entry shown.
  GameController& game = *engine.GetInstance<GameController>();
  for (int c = 0; c < kPlayerClassCount; ++c) {
    hero.startMovementRate =
        std::max(hero.startMovementRate, game.GetCharacterByPlayerClass(static_cast<PlayerClass>(c)).MovementRate());
  }
  hero.SetSliderSize();
  SetShown(scene.playersIcons.at(0), true);
  SetShown(hero.inventoryPanel, true);
  int entries = 0;
  for (Node* entry : hero.inventoryPanel->Children()) {
    entry->SetActive(true);
    ++entries;
  }
  SetWidth(hero.inventoryPanel, 60.0F * static_cast<float>(entries) + 20.0F);  // as the hero's code sizes it
  session->Tick();

  Node& screen = *engine.Find("LevelScreen");
  const char* pieces[] = {"StatusPanel", "PlayerIcons0", "GhostIcons", "PauseButton", "SkipButton", "SpeedUpButton"};
  for (float width : {960.0F, 1280.0F, 1680.0F}) {
    SCOPED_TRACE("screen " + std::to_string(static_cast<int>(width)) + " x 720");
    const Rect whole{{0.0F, 0.0F}, {width, 720.0F}};
    std::vector<std::pair<std::string, std::vector<Rect>>> placed;
    for (const char* name : pieces) {
      Node* piece = screen.FindChild(name);
      ASSERT_NE(piece, nullptr) << name;
      placed.emplace_back(name, Parts(*piece, whole));
      for (const Rect& part : placed.back().second) {
        EXPECT_TRUE(part.Inside(whole)) << name << " leaves the screen: " << Describe(part);
      }
    }
    for (std::size_t a = 0; a < placed.size(); ++a) {
      for (std::size_t b = a + 1; b < placed.size(); ++b) {
        for (const Rect& x : placed[a].second) {
          for (const Rect& y : placed[b].second) {
            EXPECT_FALSE(x.Overlaps(y)) << placed[a].first << " " << Describe(x) << " overlaps " << placed[b].first
                                        << " " << Describe(y);
          }
        }
      }
    }
    // The shown entries sit side by side inside their strip.
    const Rect strip = RectOf(*hero.inventoryPanel, whole);
    std::vector<Rect> icons;
    for (Node* entry : hero.inventoryPanel->Children()) {
      icons.push_back(RectOf(*entry, whole));
      EXPECT_TRUE(icons.back().Inside(strip))
          << entry->Name() << " " << Describe(icons.back()) << " outside the strip " << Describe(strip);
      if (icons.size() > 1) {
        EXPECT_FALSE(icons[icons.size() - 2].Overlaps(icons.back())) << entry->Name() << " overlaps the entry before";
        EXPECT_LT(icons[icons.size() - 2].min.x, icons.back().min.x) << entry->Name() << " out of order";
      }
    }
  }
}

}  // namespace
}  // namespace cw
