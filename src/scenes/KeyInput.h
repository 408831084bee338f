#pragma once

#include <optional>
#include <string_view>

#include "platform/Engine.h"

namespace cw {

// A key as the player presses it, resolved against what the screen shows now
// into the input the core takes (so a replay records the press, not the key):
//   "Escape" (Android Back): the topmost panel's way out, else pause in a run or
//            the quit question in the menu;
//   "Enter", "Space": the focused button, else the topmost hint's or dialog's
//            button; Space in a run with nothing up skips the turn;
//   "Tab": moves the focus to the next button of the topmost panel;
//   "Up", "Down", "Left", "Right" (or "W", "S", "A", "D"): in a run, a step to
//            that neighbour of the hero, as the board lies on the screen;
//   "Plus", "Minus": zoom in and out.
// Nothing when the key does nothing here.
std::optional<InputEvent> ResolveKey(Engine& engine, std::string_view key);

// The names ResolveKey knows.
bool IsKeyName(std::string_view key);

}  // namespace cw
