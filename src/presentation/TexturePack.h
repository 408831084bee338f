#pragma once

#include <string>

// The game's textures are painted by code; painting them all takes the first frames tens of
// milliseconds. The build paints them once into a pack file, and the window reads that at start:
// then BuildTexture hands out the pack's copy. Without a pack (or with one that does not hold
// exactly this program's textures) every texture is painted when first asked for, as before.
namespace cw::art {

// Paints every texture into one file; false with the reason when it cannot be written.
bool WriteTexturePack(const std::string& path, std::string& error);
// Reads a pack for BuildTexture to serve from; false with the reason when it is not used.
// Call before any thread asks for textures.
bool UseTexturePack(const std::string& path, std::string& why);

}  // namespace cw::art
