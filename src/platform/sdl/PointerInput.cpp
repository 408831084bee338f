/*
 * Collects mouse and finger events between game ticks and hands them out in three separate
 * streams: tick state, list scrolling and taps. Event methods convert positions to pixels with the
 * origin at the bottom left and add to the shared state. Each Take method clears only its own
 * one-off values, so one consumer does not rob another.
 */
#include "platform/sdl/PointerInput.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace cw::sdl {

void PointerInput::SetViewport(glm::ivec2 pixels, glm::ivec2 windowPoints) {
  pixels_ = glm::vec2(pixels);
  // A window reported with zero size keeps the last scale, which avoids a division by zero.
  if (windowPoints.x > 0 && windowPoints.y > 0) pointScale_ = pixels_ / glm::vec2(windowPoints);
}

glm::vec2 PointerInput::FromWindow(glm::vec2 point) const {
  // With 1600x1200 pixels over 800x600 points the scale is 2, so point (100, 50) becomes (200,
  // 1100).
  return {point.x * pointScale_.x, pixels_.y - point.y * pointScale_.y};
}

glm::vec2 PointerInput::FromTouch(glm::vec2 fraction) const {
  return {fraction.x * pixels_.x, (1.0F - fraction.y) * pixels_.y};
}

void PointerInput::MouseMoved(glm::vec2 windowPoint) {
  state_.mousePresent = true;
  const glm::vec2 at = FromWindow(windowPoint);
  if (leftDown_) listScroll_.dragUp += at.y - state_.position.y;
  state_.position = at;
  listScroll_.at = state_.position;
  // Wandering sticks until the next press, so dragging away and back is no tap.
  if (leftDown_ && glm::distance(state_.position, leftFrom_) > kTapSlop) leftWandered_ = true;
}

void PointerInput::MouseButton(Button button, bool down, glm::vec2 windowPoint) {
  state_.position = FromWindow(windowPoint);
  if (down) {
    if (button == Button::Left) {
      leftDown_ = true;
      leftFrom_ = state_.position;
      leftWandered_ = false;
    }
    if (button == Button::Right) {
      // The first flag lasts until a tick takes it, the second until release. A click that begins
      // and ends between two ticks is therefore still seen.
      state_.rightButtonDown = true;
      state_.rightButtonHeld = true;
    }
    return;
  }
  // A release counts only after a press seen here and not cancelled by FocusLost. The distance is
  // checked again because the release may arrive at a new point without a move event.
  if (button == Button::Left && leftDown_) {
    if (!leftWandered_ && glm::distance(state_.position, leftFrom_) <= kTapSlop) taps_.push_back(leftFrom_);
    leftDown_ = false;
  }
  if (button == Button::Right) state_.rightButtonHeld = false;
}

void PointerInput::MouseWheel(float notches) {
  listScroll_.wheel += notches;
  listScroll_.at = state_.position;
  state_.wheel += notches * kWheelUnits;
}

void PointerInput::FingerDown(std::int64_t id, glm::vec2 windowFraction) {
  state_.mousePresent = false;
  Finger& f = fingers_[id];
  f = Finger{};
  f.position = f.last = FromTouch(windowFraction);
  if (fingers_.size() == 1) {
    mostFingers_ = 1;
    fingerFrom_ = f.position;
    fingerWandered_ = false;
  }
  mostFingers_ = std::max(mostFingers_, fingers_.size());
}

void PointerInput::FingerMoved(std::int64_t id, glm::vec2 windowFraction) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  const glm::vec2 was = it->second.position;
  it->second.position = FromTouch(windowFraction);
  if (fingers_.size() == 1) {
    listScroll_.dragUp += it->second.position.y - was.y;
    listScroll_.at = it->second.position;
  }
  // Began is kept until a tick has read it, even if the finger has already moved.
  if (it->second.phase != Touch::Phase::Began) it->second.phase = Touch::Phase::Moved;
  if (glm::distance(it->second.position, fingerFrom_) > kTapSlop) fingerWandered_ = true;
}

void PointerInput::FingerUp(std::int64_t id, glm::vec2 windowFraction) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  it->second.position = FromTouch(windowFraction);
  // The finger stays in the map so that the next tick can report it as Ended; TakeTickState then
  // erases it.
  it->second.ended = true;
  std::size_t down = 0;
  for (const auto& [finger, f] : fingers_) down += f.ended ? 0 : 1;
  // A tap is one finger that went down and came up where it started.
  if (down == 0 && mostFingers_ == 1 && !fingerWandered_) taps_.push_back(fingerFrom_);
}

void PointerInput::FocusLost() {
  state_.rightButtonHeld = false;
  leftDown_ = false;
}

PointerState PointerInput::TakeTickState() {
  PointerState out = state_;
  out.touches.clear();
  for (auto& [id, f] : fingers_) {
    Touch t;
    t.position = f.position;
    // The movement is measured from the previous tick, or from the landing point for a new finger,
    // however many events came between.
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
  // Only the amounts are reset; the position stays for the next scroll.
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
