/*
 * Computes how well button captions stand out from the faces they lie on. The test loads a scene
 * and ticks it, and Check then walks the tree of each root node. For each caption CheckCaptions
 * climbs to the face beneath it, takes the mean colour of that face's texture and compares the two
 * luminances. The faults are gathered first, so one failure lists all the weak captions of a
 * scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "menus/MenuManager.h"
#include "platform/Node.h"
#include "platform/Ui.h"
#include "presentation/Art.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

// Undoes the sRGB curve, turning a channel of 0 to 255 into linear light of 0 to 1. Halfway is far
// darker than half: 128 gives about 0.22.
double Linear(double channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(double r, double g, double b) { return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b); }
// The lighter value always goes on top, so the order of the arguments does not matter. Equal
// colours give 1, black on white 1.05 / 0.05 = 21.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The mean colour of a face texture across its middle, where a caption sits.
struct Rgb {
  double r = 0, g = 0, b = 0;
};
// Means are cached by sprite name, as many buttons share a face. A name with no texture counts as
// black, and that is cached too.
Rgb MiddleOf(const std::string& sprite) {
  static std::map<std::string, Rgb> known;
  if (const auto it = known.find(sprite); it != known.end()) return it->second;
  const auto image = art::BuildTexture(sprite);
  Rgb mean;
  if (image) {
    int count = 0;
    // The middle third of the rows and middle half of the columns keep the border out: for 120 by
    // 60 pixels, x 30 to 89 and y 20 to 39.
    for (int y = image->height / 3; y < image->height * 2 / 3; ++y) {
      for (int x = image->width / 4; x < image->width * 3 / 4; ++x) {
        const auto* p = &image->rgba[static_cast<std::size_t>((y * image->width + x) * 4)];
        mean.r += p[0];
        mean.g += p[1];
        mean.b += p[2];
        ++count;
      }
    }
    mean.r /= count;
    mean.g /= count;
    mean.b /= count;
  }
  return known[sprite] = mean;
}

// Every caption laid over a button face, shown now or not (tabs and toggles swap faces and
// hidden panels show later): its colour against the face's middle as tinted, at 4.5:1 or more.
void CheckCaptions(Node& root, std::vector<std::string>& faults, int& checked) {
  root.ForEachInSubtree([&](Node& node) {
    const UiElement* ui = node.GetUi();
    if (ui == nullptr || ui->kind != UiKind::Text || ui->color.a == 0) return;
    const Node* face = node.Parent();
    while (face != nullptr && (face->GetUi() == nullptr || !face->GetUi()->sprite.IsSet())) {
      // A flat painted panel between them is what the text lies on.
      if (face->GetUi() != nullptr && face->GetUi()->color.a == 255 && face->GetUi()->kind != UiKind::Text) break;
      face = face->Parent();
    }
    // The break above also ends here: a flat panel has no sprite, so captions on it are not
    // measured.
    if (face == nullptr || face->GetUi() == nullptr || !face->GetUi()->sprite.IsSet()) return;
    const UiElement& f = *face->GetUi();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (f.sprite.Name().rfind("ui_button", 0) != 0) return;
    ++checked;
    const Rgb middle = MiddleOf(f.sprite.Name());
    glm::vec4 tint = f.color.ToVec4();
    if (f.kind == UiKind::Button && !f.interactable) tint = DisabledTint(tint);  // as the painter draws it
    const double back = Luminance(middle.r * tint.r, middle.g * tint.g, middle.b * tint.b);
    const double text = Luminance(ui->color.r, ui->color.g, ui->color.b);
    const double ratio = Contrast(back, text);
    if (ratio < 4.5) {
      const std::string above = face->Parent() != nullptr ? face->Parent()->Name() + "/" : "";
      faults.push_back(above + face->Name() + "/" + node.Name() + " on " + f.sprite.Name() + ": " +
                       std::to_string(ratio));
    }
  });
}

class TextContrastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    config_ = *loaded.config;
    engine_.log.SetStderrLevel(LogLevel::Error);
    engine_.isDrawn = false;
    RegisterScenes(engine_, config_);
  }
  void Check(const char* scene) {
    std::vector<std::string> faults;
    int checked = 0;
    for (Node* root : engine_.Roots()) CheckCaptions(*root, faults, checked);
    // Keeps a scene that laid out nothing from passing for want of captions.
    EXPECT_GT(checked, 3) << scene;
    std::string report;
    for (const std::string& f : faults) report += "  " + f + "\n";
    EXPECT_TRUE(faults.empty()) << scene << ": " << faults.size() << " captions under 4.5:1\n" << report;
  }
  Engine engine_;
  GameConfig config_;
};

TEST_F(TextContrastTest, ButtonCaptionsReadOnEveryFaceOfTheMenuAndTheLevel) {
  ASSERT_TRUE(engine_.LoadSceneNow("MainMenu"));
  engine_.Tick();
  Check("MainMenu");
  // The panels' entries take their looks (level cards their tints, tabs their faces) as they open.
  MenuManager* menu = MenuManager::Instance();
  ASSERT_NE(menu, nullptr);
  // The panels are opened one at a time and given three ticks to dress their entries. Check still
  // walks the whole scene, so the panel's name only labels the report.
  for (const Ref<Node>* panel : {&menu->startGamePanel, &menu->shopPanel, &menu->heroesPanel}) {
    SetShown(*panel, true);
    engine_.RunTicks(3);
    Check((*panel)->Name().c_str());
    SetShown(*panel, false);
  }
  GameController* game = GameController::Instance();
  ASSERT_NE(game, nullptr);
  // Has to come before the load, because the level scene builds its board from these figures on
  // its first frame.
  game->SetGameLevel(3, GameMode::Medium, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 2, 1, 5);
  ASSERT_TRUE(engine_.LoadSceneNow("FirstScene"));
  engine_.Tick();
  Check("FirstScene");
}

}  // namespace
}  // namespace cw
