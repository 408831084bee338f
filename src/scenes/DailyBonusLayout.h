#pragma once

#include "platform/Engine.h"

namespace cw {

class DailyBonusManager;

// The daily-bonus card: seven day tiles in a row and a close button, driven by `manager`.
Node& BuildDailyBonusPanel(Engine& e, Node& screen, DailyBonusManager& manager);

}  // namespace cw
