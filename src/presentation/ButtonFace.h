#pragma once

#include "platform/Node.h"
#include "platform/Ui.h"

namespace cw {

// The two button faces: the bright gold one asks to be pressed, the dark one is the quiet
// choice (no, quit, a tab not chosen). Each has the caption ink that reads on it at 4.5:1.
enum class ButtonFace : std::uint8_t { Bright, Dark };

inline constexpr Color kInkOnBright{48, 26, 6, 255};
inline constexpr Color kInkOnDark{242, 234, 216, 255};

inline const char* FaceSprite(ButtonFace face) { return face == ButtonFace::Bright ? "ui_button" : "ui_button_dark"; }
inline Color CaptionInk(ButtonFace face) { return face == ButtonFace::Bright ? kInkOnBright : kInkOnDark; }

// Gives a button its face and inks the captions that lie on it: its texts, and those of the
// unpainted groups under it (a text under a painted child lies on that child instead).
inline void InkCaptions(Node& node, Color ink) {
  for (Node* child : node.Children()) {
    UiElement* ui = child->GetUi();
    if (ui != nullptr && ui->kind == UiKind::Text) {
      ui->color = ink;
    } else if (ui == nullptr || (!ui->sprite.IsSet() && ui->color.a == 0)) {
      InkCaptions(*child, ink);
    }
  }
}
inline Node& SetButtonFace(Node& button, ButtonFace face) {
  if (UiElement* ui = button.GetUi()) ui->sprite = Asset(FaceSprite(face));
  InkCaptions(button, CaptionInk(face));
  return button;
}

}  // namespace cw
