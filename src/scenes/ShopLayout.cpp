#include "scenes/ShopLayout.h"

#include "scenes/UiBuild.h"

namespace cw {

void BuildShopPanels(Engine& engine, Node& screen, MenuManager& menu) {
  for (auto [field, name] :
       {std::pair{&MenuManager::shopPanel, "ShopPanel"}, {&MenuManager::heroesPanel, "HeroesPanel"}}) {
    Node& panel = ui::Card(engine, screen, name, glm::vec2(900.0F, 600.0F));
    ui::LabelledButton(engine, panel, "Close", "button_close", ui::kBottom, glm::vec2(0.0F, 16.0F),
                       glm::vec2(200.0F, 56.0F))
        .GetUi()
        ->onClick = [shown = Ref<Node>(panel)] { SetShown(shown, false); };
    menu.*field = panel;
  }
}

}  // namespace cw
