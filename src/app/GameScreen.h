#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/AudioOutput.h"
#include "platform/Engine.h"
#include "platform/sdl/GpuAssets.h"
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SceneTarget.h"
#include "platform/sdl/Surface.h"
#include "platform/sdl/TextLayout.h"
#include "platform/sdl/UiPainter.h"

union SDL_Event;

namespace cw {

// The game as the player sees and plays it: window events become the core's
// input, whole ticks follow the real clock, and each frame draws the board,
// the interface and the sound the scene describes, whichever scene it is.
// The same in the desktop window and in the browser; each back end feeds it its events.
class GameScreen {
 public:
  // `tick` runs one tick of whoever drives the engine (a single run or the whole game).
  GameScreen(Engine& engine, std::function<void()> tick, sdl::Surface& surface, Log& log);
  ~GameScreen();
  GameScreen(const GameScreen&) = delete;
  GameScreen& operator=(const GameScreen&) = delete;

  // Shaders and fonts, and the sound output if there is one; false with the reason when the surface cannot draw.
  bool Init(std::unique_ptr<AudioOutput> audio, std::string& error);

  // One SDL window event (desktop only): keys go to the screen's own rules (Escape, Enter, Tab, arrows, ...),
  // F11 toggles full screen.
  void Handle(const SDL_Event& event);
  // A key by the name the screen's rules know it by ("Escape", "Up", "Plus", ...).
  void Key(std::string_view name);
  // The window gained or lost the focus (the hub's daily checks, a held drag let go).
  void Focus(bool gained);
  sdl::PointerInput& Pointer() { return pointer_; }
  AudioOutput* Audio() { return audio_.get(); }
  // The smallest button a tap finds, in pixels (touch screens: 48 CSS pixels).
  void SetSmallestTarget(float pixels) { painter_->SetSmallestTarget(pixels); }
  const sdl::UiPainter& Painter() const { return *painter_; }
  // What the board camera sees now, at the surface's size.
  CameraView View() const;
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

  Engine& engine_;
  std::function<void()> tick_;
  sdl::Surface& window_;
  Log& log_;
  sdl::GpuAssets assets_;
  sdl::SceneTarget sceneTarget_;  // the board, drawn smaller on tall windows
  std::unique_ptr<sdl::Fonts> fonts_;
  std::unique_ptr<sdl::SceneRenderer> scene_;
  std::unique_ptr<sdl::UiPainter> painter_;
  std::unique_ptr<AudioOutput> audio_;
  sdl::PointerInput pointer_;
  double pending_ = 0.0;
  bool quit_ = false;
  bool minimised_ = false;
  Ref<Node> camera_;
};

}  // namespace cw
