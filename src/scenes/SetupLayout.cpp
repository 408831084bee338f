#include "scenes/SetupLayout.h"

#include "scenes/UiBuild.h"

namespace cw {

void BuildSetupPanel(Engine& engine, Node& screen, MenuManager& menu, const GameConfig& /*config*/) {
  Node& panel = ui::Card(engine, screen, "StartGamePanel", glm::vec2(900.0F, 600.0F));
  ui::LabelledButton(engine, panel, "Close", "button_close", ui::kBottom, glm::vec2(0.0F, 16.0F),
                     glm::vec2(200.0F, 56.0F))
      .GetUi()
      ->onClick = [shown = Ref<Node>(panel)] { SetShown(shown, false); };
  menu.startGamePanel = panel;
}

}  // namespace cw
