#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>

#include "platform/Asset.h"
#include "platform/Node.h"

namespace cw {

enum class UiKind : std::uint8_t { Panel, Text, Picture, Button, Slider, Toggle, ScrollList, TextField };

// Where a screen-space element hangs: the anchor is a point of the parent's
// rectangle in 0..1 (0,0 bottom-left), the pivot the matching point of the
// element's own rectangle, and offset and size are in reference pixels. The
// reference screen is 720 pixels high and as wide as the window's aspect makes
// it (960 at 4:3, 1280 at 16:9, 1680 at 21:9), so edge anchors keep the HUD on
// the edges. A root element's parent is the whole screen; a stretched element
// fills its parent, inset by `offset` on every side.
// World-space elements (tap targets on tiles) use the node's transform instead.
struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(Color, Color) = default;
  // 0..1 per channel, as the renderer takes it.
  glm::vec4 ToVec4() const {
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F, static_cast<float>(b) / 255.0F,
            static_cast<float>(a) / 255.0F};
  }
};

// The interface is laid out in reference pixels: 720 of them down a landscape screen, and never fewer than
// kNarrowestReference across, so that on a tall phone every panel shows whole (the height grows instead).
inline constexpr float kReferenceHeight = 720.0F;
inline constexpr float kNarrowestReference = 900.0F;
// Screens narrower than this many reference pixels (portrait phones) use the elements' narrow placements.
inline constexpr float kNarrowScreen = 960.0F;
glm::vec2 ReferenceScreen(glm::vec2 pixels);

// Where an element sits in its parent when it is not stretched.
struct UiPlacement {
  glm::vec2 anchor{0.5F, 0.5F};
  glm::vec2 pivot{0.5F, 0.5F};
  glm::vec2 offset{0.0F};
  glm::vec2 size{100.0F, 40.0F};
};

struct UiElement {
  Node& GetNode() const { return *owner_; }

  UiKind kind = UiKind::Panel;
  bool worldSpace = false;
  glm::vec2 anchor{0.5F, 0.5F};
  glm::vec2 pivot{0.5F, 0.5F};
  glm::vec2 offset{0.0F};
  glm::vec2 size{100.0F, 40.0F};
  bool stretch = false;
  // On a narrow screen, this placement instead (a banner that would cover the corners' HUD moves away).
  std::optional<UiPlacement> narrow;

  // Text: what is shown, and the translation key and argument it came from.
  std::string text;
  std::string key;
  std::string argument;

  Asset font;  // "path#face" of the text's font; unset: the window's default

  // Text layout: the font size in reference pixels; a text may wrap onto more
  // lines, and shrink down to minFontScale of its size, to stay inside its rectangle.
  enum class Align : std::uint8_t { Left, Center, Right };
  float fontSize = 24.0F;
  bool wrap = false;
  float minFontScale = 0.6F;
  Align align = Align::Center;

  // Picture (also a button's face).
  Asset sprite;
  Color color;

  // Button, slider, toggle, text field.
  bool interactable = true;
  float value = 0.0F;  // slider 0..1; scroll list vertical position, 1 is the top
  int segments = 0;    // slider: drawn as this many equal parts (0 or 1: one bar)
  float mark = -1.0F;  // slider: a warning line at this fraction of its length (negative: none)
  bool isOn = false;
  std::function<void()> onClick;
  std::function<void(float)> onValueChanged;  // sliders; toggles get 1 for on and 0 for off

  // A press as the player makes it: ignored when hidden or not interactable.
  bool Press();
  void SetValue(float v);
  void SetOn(bool on);

 private:
  friend class Node;
  Node* owner_ = nullptr;
};

// How a button that cannot be pressed is drawn: duller and cooler, yet light enough that the
// caption inked for its face still reads on it.
inline glm::vec4 DisabledTint(glm::vec4 c) { return {c.r * 0.78F, c.g * 0.80F, c.b * 0.88F, c.a}; }

// Shows or hides the object behind a reference, if it exists.
inline void SetShown(const Ref<Node>& node, bool shown) {
  if (Node* n = node.Get()) n->SetActive(shown);
}
inline bool IsShown(const Ref<Node>& node) {
  const Node* n = node.Get();
  return n != nullptr && n->ActiveSelf();
}
// Untranslated text (numbers) and widths of the element behind a reference, if it exists.
void SetText(const Ref<Node>& textNode, std::string_view text);
void SetWidth(const Ref<Node>& node, float width);

}  // namespace cw
