#pragma once

#include "platform/Engine.h"

namespace cw {

class ADsManager;

// The full-screen house clip a rewarded video shows: a short scene of the game drawn by the client,
// its countdown and its close button. Built last, so it covers everything of the scene.
void BuildVideoPanel(Engine& engine, ADsManager& ads);

}  // namespace cw
