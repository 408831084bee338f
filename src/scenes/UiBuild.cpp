/*
 * Creates UI nodes and sets their place, look and text for the scene layouts. Element makes the
 * bare node; Place, Fill and Paint each change one aspect and return the same node, so calls nest
 * into one expression. Text, buttons and cards are built from these, and all of them need a node
 * that already has its UI element.
 */
#include "scenes/UiBuild.h"

#include "presentation/FixedLabel.h"

namespace cw::ui {

Node& Element(Engine& e, Node* parent, std::string_view name, UiKind kind, bool shown) {
  Node& node = e.CreateNode(name, parent);
  node.AddUi(kind);
  node.SetActive(shown);
  return node;
}

Node& Place(Node& node, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 offset, glm::vec2 size) {
  UiElement& ui = *node.GetUi();
  ui.anchor = anchor;
  ui.pivot = pivot;
  ui.offset = offset;
  ui.size = size;
  return node;
}

Node& Fill(Node& node, glm::vec2 inset) {
  UiElement& ui = *node.GetUi();
  // A negative inset makes the node reach past its parent, which Card uses for its frame.
  ui.stretch = true;
  ui.offset = inset;
  return node;
}

Node& Paint(Node& node, const char* sprite, Color color) {
  UiElement& ui = *node.GetUi();
  // A null sprite leaves the current one in place, while the colour is overwritten on every call,
  // with the default if none is given.
  if (sprite != nullptr) ui.sprite = Asset(sprite);
  ui.color = color;
  return node;
}

Node& Text(Engine& e, Node& parent, std::string_view name, const TextStyle& style) {
  Node& node = Element(e, &parent, name, UiKind::Text);
  UiElement& ui = *node.GetUi();
  ui.fontSize = style.fontSize;
  ui.wrap = style.wrap;
  ui.minFontScale = style.minFontScale;
  ui.color = style.color;
  ui.align = style.align;
  return node;
}

Node& FixedText(Engine& e, Node& parent, std::string_view name, const TextStyle& style, std::string_view key) {
  Node& node = Text(e, parent, name, style);
  node.GetUi()->key = key;
  node.Add<FixedLabel>(std::string(key));
  return node;
}

Node& LabelledButton(Engine& e, Node& parent, std::string_view name, std::string_view key, glm::vec2 anchor,
                     glm::vec2 offset, glm::vec2 size, bool shown) {
  Node& button =
      Paint(Place(Element(e, &parent, name, UiKind::Button, shown), anchor, anchor, offset, size), "ui_button");
  // Keeps the caption off the edges: a button of 220 by 60 gets one of 196 by 50.
  Place(FixedText(e, button, "Label", kButtonStyle, key), kCentre, kCentre, glm::vec2(0.0F),
        size - glm::vec2(24.0F, 10.0F));
  SetButtonFace(button, ButtonFace::Bright);
  return button;
}

Node& IconButton(Engine& e, Node& parent, std::string_view name, const char* sprite, glm::vec2 anchor, glm::vec2 offset,
                 float side) {
  return Paint(Place(Element(e, &parent, name, UiKind::Button), anchor, anchor, offset, glm::vec2(side)), sprite);
}

Node& Card(Engine& e, Node& parent, std::string_view name, glm::vec2 size, bool shown) {
  // The face is smaller by the inset on each side, so the frame around it ends at exactly `size`.
  Node& card = Paint(Place(Element(e, &parent, name, UiKind::Panel, shown), kCentre, kCentre, glm::vec2(0.0F),
                           size - glm::vec2(2.0F * kFrameInset)),
                     nullptr, kCardFace);
  Paint(Fill(Element(e, &card, "Frame", UiKind::Panel), glm::vec2(-kFrameInset)), "ui_panel");
  return card;
}

}  // namespace cw::ui
