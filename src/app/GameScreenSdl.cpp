// The desktop window's events for the game screen.
#include <SDL.h>

#include <functional>

#include "app/GameScreen.h"
#include "platform/Ui.h"

namespace cw {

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
        Focus(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
      }
      return;
    default:
      pointer_.Handle(event);
      return;
  }
}

}  // namespace cw
