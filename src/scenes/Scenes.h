#pragma once

#include "core/GameConfig.h"
#include "core/GameController.h"
#include "platform/Engine.h"

namespace cw {

// The game state object as every scene lays it out; in any scene but the
// first this copy meets the surviving one and destroys itself.
GameController& BuildGameState(Engine& engine, const GameConfig& config);

// The sound object as every scene lays it out: a source per cue and the two
// music tracks; a later copy destroys itself.
void BuildAudio(Engine& engine);

// Registers the five scenes: "Loader", "MainMenu", "PresceneLoader",
// "FirstScene" and "MenuLoader".
void RegisterScenes(Engine& engine, const GameConfig& config);

}  // namespace cw
