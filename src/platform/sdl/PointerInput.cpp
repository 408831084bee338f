#include "platform/sdl/PointerInput.h"

#include <glm/geometric.hpp>

namespace cw::sdl {

void PointerInput::SetViewport(glm::ivec2 pixels, glm::ivec2 windowPoints) {
  pixels_ = glm::vec2(pixels);
  if (windowPoints.x > 0 && windowPoints.y > 0) pointScale_ = pixels_ / glm::vec2(windowPoints);
}

glm::vec2 PointerInput::FromWindow(int x, int y) const {
  return {static_cast<float>(x) * pointScale_.x, pixels_.y - static_cast<float>(y) * pointScale_.y};
}

glm::vec2 PointerInput::FromTouch(float x, float y) const { return {x * pixels_.x, (1.0F - y) * pixels_.y}; }

void PointerInput::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;  // fingers come as finger events
      state_.mousePresent = true;
      if (leftDown_) listScroll_.dragUp += FromWindow(event.motion.x, event.motion.y).y - state_.position.y;
      state_.position = FromWindow(event.motion.x, event.motion.y);
      listScroll_.at = state_.position;
      if (leftDown_ && glm::distance(state_.position, leftFrom_) > kTapSlop) leftWandered_ = true;
      return;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      state_.position = FromWindow(event.button.x, event.button.y);
      if (event.button.button == SDL_BUTTON_LEFT) {
        leftDown_ = true;
        leftFrom_ = state_.position;
        leftWandered_ = false;
      }
      if (event.button.button == SDL_BUTTON_RIGHT) {
        state_.rightButtonDown = true;
        state_.rightButtonHeld = true;
      }
      return;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      state_.position = FromWindow(event.button.x, event.button.y);
      if (event.button.button == SDL_BUTTON_LEFT && leftDown_) {
        if (!leftWandered_ && glm::distance(state_.position, leftFrom_) <= kTapSlop) taps_.push_back(leftFrom_);
        leftDown_ = false;
      }
      if (event.button.button == SDL_BUTTON_RIGHT) state_.rightButtonHeld = false;
      return;
    case SDL_MOUSEWHEEL:
      listScroll_.wheel += event.wheel.preciseY != 0.0F ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
      listScroll_.at = state_.position;
      state_.wheel += event.wheel.preciseY != 0.0F ? event.wheel.preciseY * kWheelUnits
                                                   : static_cast<float>(event.wheel.y) * kWheelUnits;
      return;
    case SDL_FINGERDOWN: {
      state_.mousePresent = false;
      Finger& f = fingers_[event.tfinger.fingerId];
      f = Finger{};
      f.position = f.last = FromTouch(event.tfinger.x, event.tfinger.y);
      if (fingers_.size() == 1) {
        mostFingers_ = 1;
        fingerFrom_ = f.position;
        fingerWandered_ = false;
      }
      mostFingers_ = std::max(mostFingers_, fingers_.size());
      return;
    }
    case SDL_FINGERMOTION: {
      auto it = fingers_.find(event.tfinger.fingerId);
      if (it == fingers_.end()) return;
      const glm::vec2 was = it->second.position;
      it->second.position = FromTouch(event.tfinger.x, event.tfinger.y);
      if (fingers_.size() == 1) {
        listScroll_.dragUp += it->second.position.y - was.y;
        listScroll_.at = it->second.position;
      }
      if (it->second.phase != Touch::Phase::Began) it->second.phase = Touch::Phase::Moved;
      if (glm::distance(it->second.position, fingerFrom_) > kTapSlop) fingerWandered_ = true;
      return;
    }
    case SDL_FINGERUP: {
      auto it = fingers_.find(event.tfinger.fingerId);
      if (it == fingers_.end()) return;
      it->second.position = FromTouch(event.tfinger.x, event.tfinger.y);
      it->second.ended = true;
      std::size_t down = 0;
      for (const auto& [id, f] : fingers_) down += f.ended ? 0 : 1;
      // A tap is one finger that went down and came up where it started.
      if (down == 0 && mostFingers_ == 1 && !fingerWandered_) taps_.push_back(fingerFrom_);
      return;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The release may never come: a held drag must not stay held.
        state_.rightButtonHeld = false;
        leftDown_ = false;
      }
      return;
    default:
      return;
  }
}

PointerState PointerInput::TakeTickState() {
  PointerState out = state_;
  out.touches.clear();
  for (auto& [id, f] : fingers_) {
    Touch t;
    t.position = f.position;
    t.deltaPosition = f.position - f.last;
    t.phase = f.ended ? Touch::Phase::Ended : f.phase;
    out.touches.push_back(t);
    f.last = f.position;
    f.phase = Touch::Phase::Stationary;
  }
  std::erase_if(fingers_, [](const auto& entry) { return entry.second.ended; });
  state_.wheel = 0.0F;
  state_.rightButtonDown = false;
  return out;
}

PointerInput::ListScroll PointerInput::TakeListScroll() {
  ListScroll out = listScroll_;
  listScroll_.wheel = 0.0F;
  listScroll_.dragUp = 0.0F;
  return out;
}

std::vector<glm::vec2> PointerInput::TakeTaps() {
  std::vector<glm::vec2> taps;
  taps.swap(taps_);
  return taps;
}

}  // namespace cw::sdl
