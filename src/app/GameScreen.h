#pragma once

#include <SDL_events.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/sdl/GpuAssets.h"
#include "platform/sdl/MixerAudio.h"
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SceneTarget.h"
#include "platform/sdl/TextLayout.h"
#include "platform/sdl/UiPainter.h"
#include "platform/sdl/Window.h"

namespace cw {

// The game as the player sees and plays it: window events become the core's
// input, whole ticks follow the real clock, and each frame draws the board,
// the interface and the sound the scene describes, whichever scene it is.
class GameScreen {
 public:
  // `tick` runs one tick of whoever drives the engine (a single run or the whole game).
  GameScreen(Engine& engine, std::function<void()> tick, sdl::Window& window, Log& log);
  ~GameScreen();
  GameScreen(const GameScreen&) = delete;
  GameScreen& operator=(const GameScreen&) = delete;

  // Shaders, fonts and sound; false with the reason when the window cannot draw.
  bool Init(const std::string& soundDir, bool withAudio, std::string& error);

  // One window event: keys go to the screen's own rules (Escape, Enter, Tab, arrows, ...),
  // F11 toggles full screen.
  void Handle(const SDL_Event& event);
  // Runs the ticks that `seconds` of real time hold (none while paused).
  void Advance(double seconds);
  // Exactly one tick, whatever the clock says (scripted runs and benchmarks).
  void TickOnce();
  void Draw(float seconds, float deltaSeconds);

  bool WantsToQuit() const { return quit_ || engine_.QuitRequested(); }
  bool IsMinimised() const { return minimised_; }
  const sdl::SceneRenderer::Stats& SceneStats() const { return scene_->LastStats(); }

 private:
  void ApplyTaps();
  void Tap(glm::vec2 point);
  void Press(UiElement& button);
  void Key(std::string_view name);
  CameraView View() const;

  Engine& engine_;
  std::function<void()> tick_;
  sdl::Window& window_;
  Log& log_;
  sdl::GpuAssets assets_;
  sdl::SceneTarget sceneTarget_;  // the board, drawn smaller on tall windows
  std::unique_ptr<sdl::Fonts> fonts_;
  std::unique_ptr<sdl::SceneRenderer> scene_;
  std::unique_ptr<sdl::UiPainter> painter_;
  MixerAudio audio_;
  sdl::PointerInput pointer_;
  double pending_ = 0.0;
  bool quit_ = false;
  bool minimised_ = false;
  Ref<Node> camera_;
};

}  // namespace cw
