/*
 * Builds the options card and the OptionsManager that runs it. The controls are created first, the
 * panel is switched off, and then the manager is added and given its references. The button
 * closures hold a Ref to the panel and look the manager up at each press, so they do nothing once
 * the panel is gone.
 */
#include "scenes/OptionsLayout.h"

#include "menus/OptionsManager.h"
#include "scenes/UiBuild.h"

namespace cw {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

Node& BuildOptionsPanel(Engine& e, Node& screen, const Ref<Node>& playTutorialPanel) {
  Node& panel = Card(e, screen, "OptionsPanel", glm::vec2(640.0F, 460.0F));
  Place(FixedText(e, panel, "Title", kTitleStyle, "options_title"), kTop, kTop, glm::vec2(0.0F, -14.0F),
        glm::vec2(592.0F, 48.0F));
  constexpr TextStyle kLabel{22.0F, false, 0.6F, kDim, UiElement::Align::Left};
  const auto row = [&](const char* name, const char* key, float y) {
    Place(FixedText(e, panel, name, kLabel, key), kTopLeft, kTopLeft, glm::vec2(36.0F, y), glm::vec2(200.0F, 48.0F));
  };
  row("LanguageLabel", "options_language", -90.0F);
  row("SoundLabel", "options_sound", -170.0F);
  row("MusicLabel", "options_music", -250.0F);
  Node& previous =
      IconButton(e, panel, "PreviousLanguage", "icon_chevron_left", kTopLeft, glm::vec2(250.0F, -90.0F), 48.0F);
  Node& language = Place(Text(e, panel, "LanguageText", TextStyle{24.0F, false, 0.6F}), kTopLeft, kTopLeft,
                         glm::vec2(306.0F, -90.0F), glm::vec2(220.0F, 48.0F));
  Node& next = IconButton(e, panel, "NextLanguage", "icon_chevron_right", kTopLeft, glm::vec2(534.0F, -90.0F), 48.0F);
  // A slider is 24 high in a row of 48, so it is lowered by 12 to centre it: the sound row at -170
  // puts its slider at -182.
  const auto slider = [&](const char* name, float y) -> Node& {
    return Paint(Place(Element(e, &panel, name, UiKind::Slider), kTopLeft, kTopLeft, glm::vec2(250.0F, y - 12.0F),
                       glm::vec2(330.0F, 24.0F)),
                 nullptr, Color{236, 186, 72, 255});
  };
  Node& sound = slider("SoundSlider", -170.0F);
  Node& music = slider("MusicSlider", -250.0F);
  Node& close = IconButton(e, panel, "OptionsClose", "icon_close", kTopRight, glm::vec2(-10.0F, -10.0F), 52.0F);
  Node& ok = LabelledButton(e, panel, "OkButton", "options_ok", kBottom, glm::vec2(0.0F, 18.0F),
                            glm::vec2(240.0F, 64.0F), false);
  // Switched off before the manager is added, so the manager doesn't start with empty fields.
  panel.SetActive(false);
  OptionsManager& options = panel.Add<OptionsManager>();
  options.soundSlider = sound;
  options.musicSlider = music;
  options.okButton = ok;
  options.languageText = language;
  options.playTutorialPanel = playTutorialPanel;
  Ref<Node> self(panel);
  auto manager = [self] { return self ? self->Get<OptionsManager>() : nullptr; };
  next.GetUi()->onClick = [manager] {
    if (auto* o = manager()) o->NextLanguageButton();
  };
  previous.GetUi()->onClick = [manager] {
    if (auto* o = manager()) o->PreviousLanguageButton();
  };
  // The corner cross and OK run the same CloseButton; any difference between them must be decided
  // there.
  for (Node* button : {&close, &ok}) {
    button->GetUi()->onClick = [manager] {
      if (auto* o = manager()) o->CloseButton();
    };
  }
  return panel;
}

}  // namespace cw
