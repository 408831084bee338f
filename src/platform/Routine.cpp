#include "platform/Routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/Log.h"
#include "platform/Node.h"

namespace cw {

namespace {
// Guards against float drift: six ticks of 1/60 s are a wait of 0.1 s.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (scheduler != nullptr) scheduler->log_.Error("Step routine stopped by an exception: " + what);
}

void WaitAwaiter::await_suspend(Routine::Handle handle) const noexcept {
  auto& promise = handle.promise();
  promise.scheduler->Suspend(promise.slot, seconds, realtime);
}

void UntilAwaiter::await_suspend(Routine::Handle handle) const noexcept {
  auto& promise = handle.promise();
  promise.scheduler->Suspend(promise.slot, 0.0, false);
  promise.scheduler->entries_[promise.slot].until = &done;
}

bool RoutineHandle::IsRunning() const {
  if (scheduler_ == nullptr || slot_ >= scheduler_->entries_.size()) return false;
  const auto& e = scheduler_->entries_[slot_];
  return e.generation == generation_ && !e.cancelRequested &&
         (e.state == Scheduler::State::Running || e.state == Scheduler::State::Waiting);
}

void RoutineHandle::Stop() const {
  if (IsRunning()) scheduler_->Cancel(slot_);
}

Scheduler::~Scheduler() {
  for (auto& e : entries_) {
    if (e.handle) e.handle.destroy();
  }
}

RoutineHandle Scheduler::Start(Node& owner, Routine routine) {
  if (!owner.ActiveInHierarchy()) {
    log_.Warning("Step routine not started: object \"" + owner.Name() + "\" is inactive");
    return {};
  }
  std::uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[slot];
  e.handle = routine.Release();
  e.owner = &owner;
  e.generation += 1;
  e.state = State::Running;
  e.cancelRequested = false;
  e.handle.promise().scheduler = this;
  e.handle.promise().slot = slot;
  order_.push_back(slot);
  owner.routineCount_ += 1;
  const std::uint32_t generation = e.generation;
  Resume(slot);
  return {this, slot, generation};
}

void Scheduler::Resume(std::uint32_t slot) {
  entries_[slot].state = State::Running;
  entries_[slot].handle.resume();
  // The routine may have started others: entries_ is a deque, so refetching is safe.
  Entry& e = entries_[slot];
  if (e.handle.done()) {
    e.state = State::Finished;
  } else if (e.cancelRequested) {
    e.state = State::Cancelled;
  }
  if (!inTick_ && (e.state == State::Finished || e.state == State::Cancelled)) Retire();
}

void Scheduler::Suspend(std::uint32_t slot, double seconds, bool realtime) {
  Entry& e = entries_[slot];
  e.state = State::Waiting;
  e.realtime = realtime;
  e.beginTick = tick_;
  e.beginTime = realtime ? realTime_ : time_;
  e.seconds = seconds;
  e.until = nullptr;
}

bool Scheduler::IsDue(const Entry& e) const {
  if (tick_ <= e.beginTick) return false;
  if (e.until != nullptr) return (*e.until)();
  const double now = e.realtime ? realTime_ : time_;
  return now - e.beginTime + kTimeEpsilon >= e.seconds;
}

void Scheduler::Cancel(std::uint32_t slot) {
  Entry& e = entries_[slot];
  if (e.state == State::Running) {
    e.cancelRequested = true;  // it is on the stack: it ends at its next wait
  } else if (e.state == State::Waiting) {
    e.state = State::Cancelled;
    if (!inTick_) Retire();
  }
}

void Scheduler::SetNow(std::uint64_t tick, double time, double realTime) {
  tick_ = tick;
  time_ = time;
  realTime_ = realTime;
}

void Scheduler::Tick() {
  inTick_ = true;
  // Routines started during this pass are appended and are not due yet.
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const std::uint32_t slot = order_[i];
    const Entry& e = entries_[slot];
    if (e.state == State::Waiting && IsDue(e)) Resume(slot);
  }
  inTick_ = false;
  Retire();
}

void Scheduler::Retire() {
  auto ended = [this](std::uint32_t slot) {
    Entry& e = entries_[slot];
    if (e.state != State::Finished && e.state != State::Cancelled) return false;
    e.handle.destroy();
    e.handle = nullptr;
    e.state = State::Free;
    // A destroyed owner's memory is reclaimed only after its routines retire.
    if (e.owner != nullptr) e.owner->routineCount_ -= 1;
    e.owner = nullptr;
    free_.push_back(slot);
    return true;
  };
  order_.erase(std::remove_if(order_.begin(), order_.end(), ended), order_.end());
}

void Scheduler::StopOwnedBy(const Node& owner) {
  if (owner.routineCount_ == 0) return;
  for (const std::uint32_t slot : order_) {
    Entry& e = entries_[slot];
    if (e.owner == &owner && (e.state == State::Running || e.state == State::Waiting)) Cancel(slot);
  }
}

void Scheduler::StopAll() {
  for (const std::uint32_t slot : order_) {
    const Entry& e = entries_[slot];
    if (e.state == State::Running || e.state == State::Waiting) Cancel(slot);
  }
}

std::size_t Scheduler::RunningCount() const {
  std::size_t n = 0;
  for (const std::uint32_t slot : order_) {
    const Entry& e = entries_[slot];
    if ((e.state == State::Running || e.state == State::Waiting) && !e.cancelRequested) ++n;
  }
  return n;
}

}  // namespace cw
