#pragma once

#include <GLES3/gl3.h>

#include <string>

#include "platform/Log.h"

namespace cw::sdl {

// The fragment stage every program but the tile pictures shares: the
// interpolated colour times the bound texture (`vColor`, `vUv`, `uTexture`).
extern const char* const kTintedTextureFragment;

// A linked shader program; zero (with the compiler's words in the log) when
// the driver rejects it, so the caller can stop with a clear message.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* name, Log& log);

// An RGBA8 texture from straight-alpha pixels, rows from the top, linearly filtered; repeating
// when asked (floors, walls), clamped otherwise (pictures, glyphs).
GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool repeat);
// Linear filtering, one level, wrapping `wrap` both ways, for the texture bound to `target`.
void SampleLinearly(GLenum target, GLint wrap);
// Sets every texel of `texture` (level 0) to transparent black, leaving the GL state as it found it.
void ClearTexture(GLuint texture);

// Whether the current context offers the GL extension `name` (as "GL_EXT_...").
bool HasExtension(const char* name);

// One log line naming the GL version and renderer the current context got.
void LogDriver(Log& log);

}  // namespace cw::sdl
