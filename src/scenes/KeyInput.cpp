/*
 * Turns a key name into the input event that the matching press or tap would give, so keys and
 * pointer share the same rules. ResolveKey first finds the topmost card, because an open card
 * claims the leaving, confirming and focus keys and blocks movement. Buttons are then picked by
 * node name, and a step becomes a tap on the neighbouring cell. An empty result means the key asks
 * nothing of the rules; Tab alone changes state here, by moving the engine's focus.
 */
#include "scenes/KeyInput.h"

#include <algorithm>
#include <array>
#include <vector>

#include "board/PlayerManager.h"
#include "board/TileManager.h"
#include "platform/Ui.h"
#include "platform/UiQuery.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

constexpr std::array<std::string_view, 15> kKeys = {"Escape", "Enter", "Space", "Tab", "Up",   "Down",  "Left", "Right",
                                                    "W",      "A",     "S",     "D",   "Plus", "Minus", "Back"};

bool IsCard(const Node& node) {
  const UiElement* ui = node.GetUi();
  return ui != nullptr && ui->kind == UiKind::Panel && node.FindChild("Frame") != nullptr;
}

// The card painted last among those shown: what the player looks at.
Node* TopCard(Engine& engine) {
  // Visits parents before children and siblings in order, overwriting the result each time. The
  // last card met wins, so a card nested in another beats the one around it, and hidden branches
  // are skipped whole.
  Node* top = nullptr;
  const auto visit = [&](auto&& self, Node& node) -> void {
    if (!node.ActiveSelf()) return;
    if (IsCard(node)) top = &node;
    for (Node* child : node.Children()) self(self, *child);
  };
  for (Node* root : engine.Roots()) visit(visit, *root);
  return top;
}

bool Pressable(const Node& node) {
  const UiElement* ui = node.GetUi();
  return ui != nullptr && (ui->kind == UiKind::Button || ui->kind == UiKind::Toggle) && ui->interactable &&
         node.ActiveInHierarchy();
}

std::vector<Node*> ButtonsOf(Node& card) {
  std::vector<Node*> buttons;
  const auto visit = [&](auto&& self, Node& node) -> void {
    if (!node.ActiveSelf()) return;
    if (&node != &card && IsCard(node)) return;  // a card inside belongs to itself
    if (Pressable(node)) buttons.push_back(&node);
    for (Node* child : node.Children()) self(self, *child);
  };
  visit(visit, card);
  return buttons;
}

bool Named(const Node& node, std::initializer_list<std::string_view> parts) {
  // Matches any part of the name, case-sensitively: "Close" finds NickCloseButton. Renaming a
  // button can therefore change what Escape does.
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return node.Name().find(part) != std::string::npos; });
}

// A card's way out: its close button, the "no" of a question, the acknowledging
// button of a dialog or hint, or the continue of the pause screen.
Node* WayOut(Node& card) {
  const std::vector<Node*> buttons = ButtonsOf(card);
  // The first match in tree order wins, not the order of the words listed.
  for (Node* b : buttons) {
    if (Named(*b, {"Close", "NoButton", "LaterButton", "Continue"})) return b;
  }
  if (buttons.size() == 1 && Named(*buttons[0], {"Dialog", "Ok", "OK"})) return buttons[0];
  return nullptr;
}

// A hint or dialog: the one button that acknowledges it.
Node* Acknowledge(Node& card) {
  const std::vector<Node*> buttons = ButtonsOf(card);
  return buttons.size() == 1 ? buttons[0] : nullptr;
}

std::optional<InputEvent> Press(const Node* button) {
  if (button == nullptr) return std::nullopt;
  // The event carries only the name, not the node.
  return PressButton{button->Name()};
}

Node* Focused(Engine& engine, Node* card) {
  Node* focused = engine.focus.Get();
  // The focus may point at a node that is gone, hidden or disabled since Tab chose it.
  if (focused == nullptr || !Pressable(*focused)) return nullptr;
  if (card == nullptr) return focused;
  for (Node* p = focused; p != nullptr; p = p->Parent()) {
    if (p == card) return focused;
  }
  return nullptr;  // the focus stayed on a panel now covered
}

std::optional<InputEvent> Step(const SceneController& scene, int dz, int dx) {
  const PlayerManager* hero = scene.ActivePlayer();
  const TileManager* at = hero != nullptr ? hero->CurrentTile() : nullptr;
  if (at == nullptr) return std::nullopt;
  const int z = at->z + dz;
  const int x = at->x + dx;
  // No tile there, no event; otherwise a hero at z 3, x 2 going up gives TapCell{4, 2}.
  if (scene.tilesMatrix.At(z, x) == nullptr) return std::nullopt;
  return TapCell{z, x};
}

}  // namespace

bool IsKeyName(std::string_view key) { return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end(); }

std::optional<InputEvent> ResolveKey(Engine& engine, std::string_view key) {
  Node* card = TopCard(engine);
  const SceneController* scene = SceneController::Instance();
  if (key == "Escape" || key == "Back") {
    // A card without a way out swallows the key, so it never reaches the pause or quit button
    // behind.
    if (card != nullptr) return Press(WayOut(*card));
    if (scene != nullptr) {
      if (FindPressable(engine, "PauseButton") != nullptr) return PressButton{"PauseButton"};
      return std::nullopt;
    }
    if (FindPressable(engine, "QuitButton") != nullptr) return PressButton{"QuitButton"};
    return std::nullopt;
  }
  if (key == "Tab") {
    std::vector<Node*> buttons;
    if (card != nullptr) {
      buttons = ButtonsOf(*card);
    } else {
      for (const std::string& name : PressableNames(engine)) {
        // Names are turned back into nodes, and the node found is checked again before it joins
        // the ring.
        if (Node* n = engine.Find(name); n != nullptr && Pressable(*n)) buttons.push_back(n);
      }
    }
    if (buttons.empty()) return std::nullopt;
    const auto it = std::find(buttons.begin(), buttons.end(), Focused(engine, card));
    // No valid focus, or focus on the last button, goes to the first. The end test must come
    // first, as it + 1 is invalid there.
    engine.focus = it == buttons.end() || it + 1 == buttons.end() ? *buttons.front() : **(it + 1);
    return std::nullopt;  // moving the focus changes nothing the rules see
  }
  if (key == "Enter" || key == "Space") {
    if (Node* focused = Focused(engine, card)) return Press(focused);
    // Without focus, a card with two or more buttons ignores the key rather than guess.
    if (card != nullptr) return Press(Acknowledge(*card));
    if (key == "Space" && scene != nullptr) return PressButton{"skip"};
    return std::nullopt;
  }
  if (key == "Plus") return PointerWheel{1.0F};
  if (key == "Minus") return PointerWheel{-1.0F};
  // Zooming above works under a card, but steps need a level and a clear view.
  if (scene == nullptr || card != nullptr) return std::nullopt;
  // The camera looks along +z with +x to the right: up the screen is z + 1.
  if (key == "Up" || key == "W") return Step(*scene, 1, 0);
  if (key == "Down" || key == "S") return Step(*scene, -1, 0);
  if (key == "Right" || key == "D") return Step(*scene, 0, 1);
  if (key == "Left" || key == "A") return Step(*scene, 0, -1);
  return std::nullopt;
}

}  // namespace cw
