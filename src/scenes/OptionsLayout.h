#pragma once

#include "platform/Engine.h"

namespace cw {

// The options card (language, sound and music volumes, close; on the first launch an OK that
// leads to the tutorial offer), hidden until opened. The menu and the pause screen both have one.
Node& BuildOptionsPanel(Engine& engine, Node& screen, const Ref<Node>& playTutorialPanel = {});

}  // namespace cw
