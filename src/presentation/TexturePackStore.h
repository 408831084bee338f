#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "presentation/Art.h"

// Where BuildTexture finds the pack's pictures (TexturePack.h); set once at start.
namespace cw::art {

void SetBakedTextures(std::unordered_map<std::string, Image> images);
// The pack's copy of a texture, or nothing without a pack.
const Image* BakedTexture(std::string_view name);

}  // namespace cw::art
