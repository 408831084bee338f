#include "platform/sdl/FontFace.h"

namespace cw::sdl {

// The browser has no SDL_ttf: stb_truetype draws the same Noto files, preloaded where the desktop finds them.
std::unique_ptr<FontLibrary> MakeFontLibrary(Log& /*log*/) { return MakeStbFontLibrary(); }

}  // namespace cw::sdl
