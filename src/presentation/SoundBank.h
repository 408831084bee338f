#pragma once

#include <span>
#include <string_view>

#include "platform/Synth.h"

namespace cw {

// The recipe of one clip: the clip name the audio layout gives its sound
// source (and the WAV file's stem), and whether it plays as a loop.
struct SoundRecipe {
  std::string_view name;
  bool loops = false;
  synth::Pcm (*render)();
};

// The game's 26 cues and its two music tracks, each synthesised from a
// recipe; the same recipe always gives the same samples.
std::span<const SoundRecipe> SoundRecipes();
// Nullptr for an unknown name.
const SoundRecipe* FindSoundRecipe(std::string_view name);

}  // namespace cw
