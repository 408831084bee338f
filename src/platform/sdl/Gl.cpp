/*
 * Small helpers over OpenGL ES 3 that build shader programs, create and clear textures and
 * question the driver. They act on the context current on the calling thread, so one must exist
 * first. LinkProgram logs a failure and returns zero with its GL objects deleted. UploadTexture
 * leaves its new texture bound.
 */
#include "platform/sdl/Gl.h"

#include <cstring>
#include <vector>

namespace cw::sdl {

// The #version line has to be the very first text of the shader, so no line break may come before
// it.
const char* const kTintedTextureFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

namespace {

GLuint Compile(GLenum type, const char* source, const char* name, Log& log) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the closing zero byte and is 0 when there is no log; the buffer
  // then still holds one character.
  std::string text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, length, nullptr, text.data());
  log.Error(std::string("gl: the ") + name + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader does not compile: " + text);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* name, Log& log) {
  // Both stages are compiled before either is checked, so one run logs the errors of both.
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, log);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, log);
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes away with the program, so neither
  // path below has to free it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, length, nullptr, text.data());
  log.Error(std::string("gl: the ") + name + " shaders do not link: " + text);
  glDeleteProgram(program);
  return 0;
}

GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool repeat) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With a null `rgba` the storage is allocated but its contents are undefined, so such a texture
  // needs ClearTexture before it is sampled.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  SampleLinearly(GL_TEXTURE_2D, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  return texture;
}

void SampleLinearly(GLenum target, GLint wrap) {
  // The default minifying filter expects mipmaps; with only level 0 present the texture would be
  // incomplete and sample as black.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

void ClearTexture(GLuint texture) {
  // The framebuffer binding, clear colour and scissor switch are saved because the clear below
  // changes all three.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLfloat color[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // The scissor test also limits glClear, so leaving it on could clear only part of the texture.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(color[0], color[1], color[2], color[3]);
  if (scissor == GL_TRUE) glEnable(GL_SCISSOR_TEST);
  // The texture outlives the temporary framebuffer, which only served to make it a target for
  // glClear.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
}

bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    // Compares whole names, so a longer extension name that begins with `name` does not count.
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

void LogDriver(Log& log) {
  // glGetString can return null, for instance without a current context; the log then shows a
  // question mark.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  log.Info(std::string("window: ") + (version != nullptr ? version : "?") + " on " +
           (renderer != nullptr ? renderer : "?"));
}

}  // namespace cw::sdl
