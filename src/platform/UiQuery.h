#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace cw {

// The button (or toggle) a player could press by that element name now: shown,
// enabled, and of those the one painted last, which lies on top.
UiElement* FindPressable(Engine& engine, std::string_view name);
// The names of every button a player could press now, in paint order, each once.
std::vector<std::string> PressableNames(Engine& engine);
// The names of the shown panels that carry a frame (cards, dialogs, hints), in paint order.
std::vector<std::string> ShownPanelNames(Engine& engine);

}  // namespace cw
