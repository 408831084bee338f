/*
 * Turns taps, keys and focus changes into engine inputs, runs the simulation in whole ticks and
 * draws each frame. Init builds the fonts, the renderer and the UI painter, so it must succeed
 * before Advance or Draw is called. Advance applies waiting taps first, then runs the ticks; Draw
 * finds the scene's camera, which View and Tap then use. Buttons, board cells and most keys end in
 * the engine's input queue, while list scrolling goes straight to the painter.
 */
#include "app/GameScreen.h"

#include <algorithm>
#include <cstdlib>

#include "board/PlayerManager.h"
#include "board/TileManager.h"
#include "menus/InfoPanelManager.h"
#include "menus/MenuManager.h"
#include "platform/Ui.h"
#include "platform/UiQuery.h"
#include "presentation/LocalizationManager.h"
#include "scenes/KeyInput.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

constexpr float kUnexploredShade = 0.32F;  // floors nobody has lit yet stay in the dark
constexpr int kMostTicksPerFrame = 8;      // a stalled frame catches up this far, then lets time go

// A floor counts as explored once its lightTile has a sprite set; until then it is darkened. Nodes
// that are not tiles keep full brightness.
float FloorShade(const Node& node) {
  const TileManager* tile = node.Get<TileManager>();
  if (tile == nullptr) return 1.0F;
  const Node* lit = tile->lightTile.Get();
  const bool explored = lit != nullptr && lit->GetUi() != nullptr && lit->GetUi()->sprite.IsSet();
  return explored ? 1.0F : kUnexploredShade;
}

}  // namespace

GameScreen::GameScreen(Engine& engine, std::function<void()> tick, sdl::Surface& surface, Log& log)
    : engine_(engine), tick_(std::move(tick)), window_(surface), log_(log), assets_(log) {}

GameScreen::~GameScreen() = default;

bool GameScreen::Init(std::unique_ptr<AudioOutput> audio, std::string& error) {
  // getenv gives null for an unset variable, and a string must not be built from null.
  const char* fontsDir = std::getenv("CRYPTWAKE_FONTS");
  const std::string font = FindFont(fontsDir != nullptr ? fontsDir : "", "NotoSans-Regular.ttf");
  fonts_ = std::make_unique<sdl::Fonts>(log_, font);
  if (!fonts_->Ready() || fonts_->Get(font, 20) == nullptr) {
    // The board still plays; the log already says which font is missing.
    log_.Error("text: the interface font " + font + " cannot be used; texts are not drawn (install fonts-noto-core)");
  }
  scene_ = std::make_unique<sdl::SceneRenderer>(log_, assets_);
  painter_ = std::make_unique<sdl::UiPainter>(log_, *fonts_);
  if (!scene_->Init() || !painter_->Init()) {
    error = "the graphics driver refuses the game's shaders (see the log)";
    return false;
  }
  scene_->shade = FloorShade;
  audio_ = std::move(audio);
  return true;
}

void GameScreen::Focus(bool gained) {
  if (!gained) pointer_.FocusLost();
  if (MenuManager* menu = engine_.GetInstance<MenuManager>()) menu->OnFocus(gained);
}

// A key that resolves to no input is dropped. A wheel step goes to the pointer like a real
// wheel's, not into the queue.
void GameScreen::Key(std::string_view name) {
  const auto input = ResolveKey(engine_, name);
  if (!input) return;
  if (const auto* wheel = std::get_if<PointerWheel>(&*input)) {
    pointer_.AddWheel(wheel->delta);
    return;
  }
  engine_.QueueInput(*input);
}

// Without a camera only the screen size is filled in. Draw and Tap both use this view, so a tap
// picks cells as the board is drawn.
CameraView GameScreen::View() const {
  CameraView view;
  view.screenSize = glm::vec2(window_.DrawableSize());
  if (const Node* camera = camera_.Get()) {
    view.position = camera->Position();
    view.pitchDegrees = camera->LocalEuler().x;
  }
  return view;
}

void GameScreen::Press(UiElement& button) {
  const Node& node = button.GetNode();
  // Presses go through the input queue, so a run's journal and replays record them.
  const std::string& name = node.Name();
  if (name == "SkipButton") return engine_.QueueInput(PressButton{"skip"});
  if (name == "SpeedUpButton") return engine_.QueueInput(PressButton{"speedUp"});
  if (name == "SpeedDownButton") return engine_.QueueInput(PressButton{"speedDown"});
  // An info panel is closed by a fixed name only while a level scene exists; otherwise its node
  // name is queued like any other button's.
  if (node.Get<InfoPanelManager>() != nullptr && SceneController::Instance() != nullptr) {
    return engine_.QueueInput(PressButton{"closeInfoPanel"});
  }
  engine_.QueueInput(PressButton{name});
}

// The interface comes before the board: a button takes the tap, and any other covered spot
// swallows it, so no cell behind a panel is chosen.
void GameScreen::Tap(glm::vec2 point) {
  if (UiElement* button = painter_->ButtonAt(point)) return Press(*button);
  if (painter_->Covers(point)) return;
  const SceneController* scene = SceneController::Instance();
  if (scene == nullptr || !camera_) return;
  if (auto cell = CellAt(View(), point, scene->tilesMatrix.Size())) engine_.QueueInput(*cell);
}

void GameScreen::ApplyTaps() {
  // A list under the pointer scrolls by wheel and by drag; a drag is never a tap.
  const sdl::PointerInput::ListScroll scroll = pointer_.TakeListScroll();
  // One notch scrolls 60 pixels on a surface 720 high and 120 on one 1440 high, so it moves the
  // same share of the screen.
  const float pixelsPerNotch = 60.0F * static_cast<float>(window_.DrawableSize().y) / 720.0F;
  if (scroll.wheel != 0.0F || scroll.dragUp != 0.0F) {
    painter_->ScrollAt(scroll.at, scroll.dragUp - scroll.wheel * pixelsPerNotch);
  }
  for (const glm::vec2 point : pointer_.TakeTaps()) Tap(point);
}

// Screen size and pointer state are refreshed before the tick that reads them. Waiting taps are
// not applied here, only in Advance.
void GameScreen::TickOnce() {
  engine_.screenSize = glm::vec2(window_.DrawableSize());
  engine_.pointer = pointer_.TakeTickState();
  tick_();
}

void GameScreen::Advance(double seconds) {
  ApplyTaps();
  // The cap drops time: a stall worth 20 ticks adds 8 and loses 12. The remainder below one tick
  // stays in pending_ for the next frame.
  pending_ += std::min(seconds, Engine::kTickSeconds * kMostTicksPerFrame);
  while (pending_ >= Engine::kTickSeconds) {
    TickOnce();
    pending_ -= Engine::kTickSeconds;
  }
}

void GameScreen::Draw(float seconds, float deltaSeconds) {
  Engine& engine = engine_;
  // Each level scene has its own camera; the menu has none.
  if (!camera_) camera_ = engine.Find("MainCamera");
  const glm::ivec2 size = window_.DrawableSize();
  pointer_.SetViewport(size, window_.PointSize());

  sceneTarget_.Begin(size, glm::vec4(0.02F, 0.02F, 0.035F, 1.0F));
  sdl::FrameView frame;
  frame.camera = View();
  frame.viewport = size;
  frame.upsideDown = sceneTarget_.TopRowFirst();
  frame.seconds = seconds;
  frame.deltaSeconds = deltaSeconds;
  // With no level scene or no active player, the frame keeps its default of no hero light.
  if (const SceneController* scene = SceneController::Instance()) {
    if (const PlayerManager* hero = scene->ActivePlayer()) {
      frame.heroLight = true;
      frame.heroLightPosition = hero->GetNode().Position();
    }
  }
  scene_->Draw(engine, frame);
  sceneTarget_.End(size, scene_->Drawn());
  // The board may have been drawn at a smaller size, so the viewport is set to the whole surface
  // before the interface is painted over it.
  glViewport(0, 0, size.x, size.y);
  painter_->Paint(engine, size);
  if (audio_) {
    for (Node* root : engine.Roots()) audio_->Sync(*root);
  }
  window_.Swap();
}

}  // namespace cw
