#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Ui.h"
#include "presentation/ButtonFace.h"

// The building blocks every scene's screen is laid out with, so the level,
// the menu and their panels share one look.
namespace cw::ui {

// Points of a rectangle, (0, 0) its bottom-left.
inline constexpr glm::vec2 kTopLeft{0.0F, 1.0F}, kTop{0.5F, 1.0F}, kTopRight{1.0F, 1.0F}, kLeft{0.0F, 0.5F},
    kCentre{0.5F, 0.5F}, kRight{1.0F, 0.5F}, kBottomLeft{0.0F, 0.0F}, kBottom{0.5F, 0.0F}, kBottomRight{1.0F, 0.0F};

// Containers only group and place; nothing of theirs is painted and they take no taps.
inline constexpr Color kClear{0, 0, 0, 0};
// Behind HUD texts and the pause screen: what lies below stays visible but quiet.
inline constexpr Color kShade{8, 6, 10, 165};
inline constexpr Color kBackdrop{0, 0, 0, 150};
inline constexpr Color kLight{242, 234, 216, 255};
inline constexpr Color kDim{206, 196, 176, 255};
inline constexpr Color kCardFace{24, 28, 38, 255};
inline constexpr float kFrameInset = 6.0F;

struct TextStyle {
  float fontSize = 22.0F;
  bool wrap = true;
  float minFontScale = 0.6F;
  Color color = kLight;
  UiElement::Align align = UiElement::Align::Center;
};
inline constexpr TextStyle kTitleStyle{30.0F, true, 0.6F};
inline constexpr TextStyle kBodyStyle{22.0F, true, 0.7F};
inline constexpr TextStyle kButtonStyle{22.0F, true, 0.6F};

Node& Element(Engine& e, Node* parent, std::string_view name, UiKind kind, bool shown = true);
// Hangs `node` from its parent: its `pivot` at the parent's `anchor` plus `offset`.
Node& Place(Node& node, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 offset, glm::vec2 size);
// Fills the parent, inset by `inset` on every side.
Node& Fill(Node& node, glm::vec2 inset = glm::vec2(0.0F));
Node& Paint(Node& node, const char* sprite, Color color = Color{});
Node& Text(Engine& e, Node& parent, std::string_view name, const TextStyle& style);
// A label whose key never changes. The key sits on the element from the start,
// so it is known before the label first shows; the FixedLabel translates it
// then and keeps it in the language.
Node& FixedText(Engine& e, Node& parent, std::string_view name, const TextStyle& style, std::string_view key);
// A ui_button face with its caption over it. The caption gets its own size
// rather than stretching, since texts are laid out in the size they carry.
Node& LabelledButton(Engine& e, Node& parent, std::string_view name, std::string_view key, glm::vec2 anchor,
                     glm::vec2 offset, glm::vec2 size, bool shown = true);
// A square button that is only its picture.
Node& IconButton(Engine& e, Node& parent, std::string_view name, const char* sprite, glm::vec2 anchor, glm::vec2 offset,
                 float side);
// A centred card of the screen: an opaque face under the ui_panel frame, so a
// card never shows the one below through it (hints stack). The frame's round
// corners reach past the square face; children hang from the face.
Node& Card(Engine& e, Node& parent, std::string_view name, glm::vec2 size, bool shown = false);

}  // namespace cw::ui
