/*
 * Sorts SDL events by type and passes each one it knows on to the matching PointerInput call.
 * Mouse positions go on as window points and finger positions as fractions of the window, both
 * unscaled. Events of other kinds are dropped, and mouse events that SDL makes out of touches are
 * skipped so that one touch does not count twice.
 */
#include <SDL_events.h>

#include "platform/sdl/PointerInput.h"

namespace cw::sdl {

namespace {

glm::vec2 Point(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

PointerInput::Button ButtonOf(Uint8 button) {
  if (button == SDL_BUTTON_LEFT) return PointerInput::Button::Left;
  if (button == SDL_BUTTON_RIGHT) return PointerInput::Button::Right;
  return PointerInput::Button::Other;
}

}  // namespace

void PointerInput::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;  // fingers come as finger events
      return MouseMoved(Point(event.motion.x, event.motion.y));
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      return MouseButton(ButtonOf(event.button.button), event.type == SDL_MOUSEBUTTONDOWN,
                         Point(event.button.x, event.button.y));
    case SDL_MOUSEWHEEL:
      // A smooth wheel can report 0.25 of a notch in preciseY while y is still 0; when preciseY is
      // 0, the whole notches in y are used.
      return MouseWheel(event.wheel.preciseY != 0.0F ? event.wheel.preciseY : static_cast<float>(event.wheel.y));
    case SDL_FINGERDOWN:
      return FingerDown(event.tfinger.fingerId, {event.tfinger.x, event.tfinger.y});
    case SDL_FINGERMOTION:
      return FingerMoved(event.tfinger.fingerId, {event.tfinger.x, event.tfinger.y});
    case SDL_FINGERUP:
      return FingerUp(event.tfinger.fingerId, {event.tfinger.x, event.tfinger.y});
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) FocusLost();
      return;
    default:
      return;
  }
}

}  // namespace cw::sdl
