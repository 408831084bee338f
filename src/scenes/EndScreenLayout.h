#pragma once

#include "platform/Engine.h"

namespace cw {

class SceneController;

// The panels that close a run, on one dimming layer over the level screen:
// the resurrect offer, the end screen (win and defeat) and its level-up card.
void BuildEndOfRunPanels(Engine& engine, SceneController& scene, Node& screen);

}  // namespace cw
