#include "app/GameScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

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

float FloorShade(const Node& node) {
  const TileManager* tile = node.Get<TileManager>();
  if (tile == nullptr) return 1.0F;
  const Node* lit = tile->lightTile.Get();
  const bool explored = lit != nullptr && lit->GetUi() != nullptr && lit->GetUi()->sprite.IsSet();
  return explored ? 1.0F : kUnexploredShade;
}

}  // namespace

GameScreen::GameScreen(Engine& engine, std::function<void()> tick, sdl::Window& window, Log& log)
    : engine_(engine), tick_(std::move(tick)), window_(window), log_(log), assets_(log) {}

GameScreen::~GameScreen() = default;

bool GameScreen::Init(const std::string& soundDir, bool withAudio, std::string& error) {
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
  if (withAudio && audio_.Open(log_)) audio_.LoadClips(soundDir, log_);
  return true;
}

namespace {

// The keys the screen's rules know, by the names they go by.
std::string_view KeyName(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return "Escape";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Enter";
    case SDLK_SPACE:
      return "Space";
    case SDLK_TAB:
      return "Tab";
    case SDLK_UP:
    case SDLK_w:
      return "Up";
    case SDLK_DOWN:
    case SDLK_s:
      return "Down";
    case SDLK_LEFT:
    case SDLK_a:
      return "Left";
    case SDLK_RIGHT:
    case SDLK_d:
      return "Right";
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      return "Plus";
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return "Minus";
    default:
      return {};
  }
}

}  // namespace

namespace {

// The text field being typed into: the last one shown (a panel that opens over another comes later).
UiElement* ShownTextField(Engine& engine) {
  UiElement* found = nullptr;
  std::function<void(Node&)> visit = [&](Node& node) {
    if (!node.ActiveInHierarchy()) return;
    if (UiElement* ui = node.GetUi(); ui != nullptr && ui->kind == UiKind::TextField && ui->interactable) found = ui;
    for (Node* child : node.Children()) visit(*child);
  };
  for (Node* root : engine.Roots()) visit(*root);
  return found;
}

constexpr std::size_t kMaxTyped = 64;  // bytes; the server takes names of 16 characters

}  // namespace

void GameScreen::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      return;
    case SDL_TEXTINPUT:
      // Typing goes to the field on screen; it is not a game input and no replay records it.
      if (UiElement* field = ShownTextField(engine_); field != nullptr && field->text.size() < kMaxTyped) {
        field->text += event.text.text;
      }
      return;
    case SDL_KEYDOWN:
      if (UiElement* field = ShownTextField(engine_)) {
        if (event.key.keysym.sym == SDLK_BACKSPACE) {
          // One character back, however many bytes its UTF-8 takes.
          while (!field->text.empty() && (static_cast<unsigned char>(field->text.back()) & 0xC0U) == 0x80U) {
            field->text.pop_back();
          }
          if (!field->text.empty()) field->text.pop_back();
          return;
        }
        // Letters and the space are the field's while it is shown.
        const SDL_Keycode k = event.key.keysym.sym;
        if ((k >= SDLK_a && k <= SDLK_z) || k == SDLK_SPACE || (k >= SDLK_0 && k <= SDLK_9) || k == SDLK_MINUS) {
          return;
        }
      }
      if (event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0) window_.ToggleFullscreen();
      // Held arrows walk on; the other keys act once per press.
      if (event.key.repeat != 0 && KeyName(event.key.keysym.sym) != "Up" && KeyName(event.key.keysym.sym) != "Down" &&
          KeyName(event.key.keysym.sym) != "Left" && KeyName(event.key.keysym.sym) != "Right") {
        return;
      }
      if (const std::string_view name = KeyName(event.key.keysym.sym); !name.empty()) Key(name);
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
      if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
        minimised_ = false;
      }
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        if (MenuManager* menu = engine_.GetInstance<MenuManager>()) {
          menu->OnFocus(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        }
      }
      pointer_.Handle(event);
      return;
    default:
      pointer_.Handle(event);
      return;
  }
}

void GameScreen::Key(std::string_view name) {
  const auto input = ResolveKey(engine_, name);
  if (!input) return;
  if (const auto* wheel = std::get_if<PointerWheel>(&*input)) {
    pointer_.AddWheel(wheel->delta);
    return;
  }
  engine_.QueueInput(*input);
}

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
  if (node.Get<InfoPanelManager>() != nullptr && SceneController::Instance() != nullptr) {
    return engine_.QueueInput(PressButton{"closeInfoPanel"});
  }
  engine_.QueueInput(PressButton{name});
}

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
  const float pixelsPerNotch = 60.0F * static_cast<float>(window_.DrawableSize().y) / 720.0F;
  if (scroll.wheel != 0.0F || scroll.dragUp != 0.0F) {
    painter_->ScrollAt(scroll.at, scroll.dragUp - scroll.wheel * pixelsPerNotch);
  }
  for (const glm::vec2 point : pointer_.TakeTaps()) Tap(point);
}

void GameScreen::TickOnce() {
  engine_.screenSize = glm::vec2(window_.DrawableSize());
  engine_.pointer = pointer_.TakeTickState();
  tick_();
}

void GameScreen::Advance(double seconds) {
  ApplyTaps();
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
  int pointsW = 0;
  int pointsH = 0;
  SDL_GetWindowSize(window_.Handle(), &pointsW, &pointsH);
  pointer_.SetViewport(size, {pointsW, pointsH});

  const glm::ivec2 board = sceneTarget_.Begin(size);
  glViewport(0, 0, board.x, board.y);
  glClearColor(0.02F, 0.02F, 0.035F, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  sdl::FrameView frame;
  frame.camera = View();
  frame.viewport = size;
  frame.seconds = seconds;
  frame.deltaSeconds = deltaSeconds;
  if (const SceneController* scene = SceneController::Instance()) {
    if (const PlayerManager* hero = scene->ActivePlayer()) {
      frame.heroLight = true;
      frame.heroLightPosition = hero->GetNode().Position();
    }
  }
  scene_->Draw(engine, frame);
  sceneTarget_.End(size);
  glViewport(0, 0, size.x, size.y);
  painter_->Paint(engine, size);
  for (Node* root : engine.Roots()) audio_.Sync(*root);
  window_.Swap();
}

}  // namespace cw
