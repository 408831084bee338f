#include "platform/Routine.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "platform/Log.h"
#include "platform/Node.h"

namespace cw {

namespace {
// Far above the rounding of a wait's sums at any clock a run reaches, far below a tick.
constexpr double kDueMargin = 1e-6;

bool AskFunction(const void* state) { return (*static_cast<const std::function<bool()>*>(state))(); }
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

bool UntilAwaiter::await_suspend(Routine::Handle handle) const {
  return SuspendUntil(handle, &AskFunction, &done, then);
}

bool SuspendUntil(Routine::Handle handle, bool (*done)(const void*), const void* state, std::optional<double> then) {
  auto& promise = handle.promise();
  Scheduler& scheduler = *promise.scheduler;
  if (!scheduler.entries_[promise.slot].cancelRequested && done(state)) {
    if (!then) return false;  // holds already: go on
    scheduler.Suspend(promise.slot, *then, false);
    return true;
  }
  scheduler.Suspend(promise.slot, 0.0, false);
  Scheduler::Entry& e = scheduler.entries_[promise.slot];
  e.until = done;
  e.untilState = state;
  e.hasThen = then.has_value();
  e.thenSeconds = then.value_or(0.0);
  return true;
}

void SuspendForFrameSteps(Routine::Handle handle, bool (*step)(void*), void* state) {
  auto& promise = handle.promise();
  Scheduler& scheduler = *promise.scheduler;
  scheduler.Suspend(promise.slot, 0.0, false);
  Scheduler::Entry& e = scheduler.entries_[promise.slot];
  e.frameStep = step;
  e.frameStepState = state;
}

bool LifelineAwaiter::await_suspend(Routine::Handle handle) const {
  auto& promise = handle.promise();
  if (node != nullptr) promise.scheduler->AddLifeline(promise.slot, *node);
  return false;
}

bool RoutineHandle::IsRunning() const {
  if (scheduler_ == nullptr || slot_ >= scheduler_->entries_.Size()) return false;
  const auto& e = scheduler_->entries_[slot_];
  return e.generation == generation_ && !e.cancelRequested &&
         (e.state == Scheduler::State::Running || e.state == Scheduler::State::Waiting);
}

void RoutineHandle::Stop() const {
  if (IsRunning()) scheduler_->Cancel(slot_);
}

Scheduler::~Scheduler() {
  for (std::size_t slot = 0; slot < entries_.Size(); ++slot) {
    if (entries_[slot].handle) entries_[slot].handle.destroy();
  }
}

RoutineHandle Scheduler::Start(Node& owner, Routine routine) {
  if (!owner.IsAlive()) {
    log_.Warning("Step routine not started: object \"" + owner.Name() + "\" is destroyed");
    return {};
  }
  if (!owner.ActiveInHierarchy()) {
    log_.Warning("Step routine not started: object \"" + owner.Name() + "\" is inactive");
    return {};
  }
  std::uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(entries_.Size());
    entries_.Add();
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
  const Pass pass(*this);
  ++activity_;
  entries_[slot].state = State::Running;
  entries_[slot].handle.resume();
  // The routine may have started others: entries never move, so refetching is safe.
  Entry& e = entries_[slot];
  if (e.handle.done()) {
    e.state = State::Finished;
    anyEnded_ = true;
  } else if (e.cancelRequested) {
    e.state = State::Cancelled;
    anyEnded_ = true;
  }
}

void Scheduler::Suspend(std::uint32_t slot, double seconds, bool realtime) {
  Entry& e = entries_[slot];
  e.state = State::Waiting;
  e.realtime = realtime;
  e.beginTick = tick_;
  e.beginTime = realtime ? realTime_ : time_;
  e.seconds = seconds;
  e.until = nullptr;
  e.hasThen = false;
  e.frameStep = nullptr;
  if (seconds == 0.0) lastPassBusy_ = true;  // a wait on a condition begins as one of no time too
}

void Scheduler::AddLifeline(std::uint32_t slot, const Node& node) {
  entries_[slot].lifelines.emplace_back(node.slot_, node.slot_->generation);
}

bool Scheduler::LifelineCut(const Entry& e) const {
  for (const auto& [slot, generation] : e.lifelines) {
    if (slot->generation != generation) return true;
  }
  return false;
}

bool Scheduler::AnyDueAt(std::uint64_t tick, double time, double realTime) const {
  if (anyEnded_) return true;
  const bool anyDestroyed = destroyed_ != destroyedAtLastPass_;
  return std::any_of(order_.begin(), order_.end(), [&](std::uint32_t slot) {
    const Entry& e = entries_[slot];
    if (e.state != State::Waiting) return true;
    if (!e.lifelines.empty() && anyDestroyed && LifelineCut(e)) return true;
    if (e.frameStep != nullptr) return true;
    if (e.until != nullptr) return false;  // IdleBound found it false, and nothing changed since
    // The test of IsDue, on that clock.
    if (tick <= e.beginTick) return false;
    const double now = e.realtime ? realTime : time;
    return now - e.beginTime + kTimeEpsilon >= e.seconds;
  });
}

std::optional<std::pair<double, double>> Scheduler::IdleBound() const {
  if (!quietReady_ || quietFrameSteps_) return std::nullopt;  // a frame step acts on every tick
  if (destroyed_ != destroyedAtLastPass_) {
    for (const std::uint32_t slot : order_) {
      if (LifelineCut(entries_[slot])) return std::nullopt;
    }
  }
  for (const Watched& w : watched_) {
    // A condition reads the world only: false now, it stays false while nothing changes. One that held
    // since, and now times the wait after it, is not in the bounds.
    const Entry& e = *w.entry;
    if (e.until == nullptr || e.until(e.untilState)) return std::nullopt;
  }
  return quietBound_;
}

double Scheduler::DueBound(const Entry& e) {
  // Below this the test of IsDue fails whatever its rounding; at it, AnyDueAt tells exactly.
  return e.beginTime + e.seconds - kTimeEpsilon - kDueMargin;
}

bool Scheduler::PrepareQuietTicks() {
  quietReady_ = false;
  if (anyEnded_) return false;
  watched_.clear();
  quietFrameSteps_ = false;
  double time = std::numeric_limits<double>::infinity();
  double realTime = time;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    Entry& e = entries_[order_[i]];
    if (e.state != State::Waiting) return false;
    if (e.frameStep != nullptr || e.until != nullptr) {
      watched_.push_back({&e, i});
      quietFrameSteps_ = quietFrameSteps_ || e.frameStep != nullptr;
      continue;
    }
    double& bound = e.realtime ? realTime : time;
    bound = std::min(bound, DueBound(e));
  }
  quietBound_ = {time, realTime};
  quietActivity_ = activity_;
  quietReady_ = true;
  return true;
}

void Scheduler::Cancel(std::uint32_t slot) {
  Entry& e = entries_[slot];
  if (e.state == State::Running) {
    e.cancelRequested = true;  // it is on the stack: it ends at its next wait
  } else if (e.state == State::Waiting) {
    e.state = State::Cancelled;
    anyEnded_ = true;
    ++activity_;
    if (passDepth_ == 0) Retire();
  }
}

void Scheduler::Tick() {
  const Pass pass(*this);
  // Every lifeline held when the last pass looked at it, or was tied since: with nothing destroyed
  // since that pass began, none is cut, and the slots they name need not be read.
  const std::uint64_t destroyedBefore = destroyedAtLastPass_;
  destroyedAtLastPass_ = destroyed_;
  lastPassBusy_ = false;
  PassFrom(0, destroyedBefore);
}

void Scheduler::PassFrom(std::size_t first, std::uint64_t destroyedBefore) {
  // Routines started during this pass are appended and are not due yet.
  for (std::size_t i = first; i < order_.size(); ++i) {
    const std::uint32_t slot = order_[i];
    Entry& e = entries_[slot];
    if (e.state != State::Waiting) continue;
    if (!e.lifelines.empty() && destroyed_ != destroyedBefore && LifelineCut(e)) {
      e.state = State::Cancelled;
      anyEnded_ = true;
      ++activity_;
    } else if (IsDue(e)) {
      Resume(slot);
    }
  }
}

void Scheduler::Retire() {
  // Destroying a frame runs its locals' destructors, which may stop other
  // routines: those are marked only, and taken by the next round.
  if (!anyEnded_) return;  // most passes end none: no need to look through them all
  ++passDepth_;
  auto ended = [this](std::uint32_t slot) {
    const State s = entries_[slot].state;
    return s == State::Finished || s == State::Cancelled;
  };
  while (anyEnded_) {
    anyEnded_ = false;
    retiring_.clear();
    std::erase_if(order_, [&](std::uint32_t slot) {
      if (!ended(slot)) return false;
      retiring_.push_back(slot);
      return true;
    });
    for (const std::uint32_t slot : retiring_) {
      Entry& e = entries_[slot];
      Routine::Handle handle = e.handle;
      e.handle = nullptr;
      e.state = State::Free;
      e.until = nullptr;
      e.frameStep = nullptr;
      e.lifelines.clear();
      if (e.owner != nullptr) e.owner->routineCount_ -= 1;
      e.owner = nullptr;
      free_.push_back(slot);
      handle.destroy();
    }
  }
  --passDepth_;
}

void Scheduler::StopOwnedBy(const Node& owner) {
  if (owner.routineCount_ == 0) return;
  const Pass pass(*this);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const std::uint32_t slot = order_[i];
    const Entry& e = entries_[slot];
    if (e.owner == &owner && (e.state == State::Running || e.state == State::Waiting)) Cancel(slot);
  }
}

void Scheduler::StopAll() {
  const Pass pass(*this);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const std::uint32_t slot = order_[i];
    const Entry& e = entries_[slot];
    if (e.state == State::Running || e.state == State::Waiting) Cancel(slot);
  }
}

void Scheduler::Abandon(const Node& owner) {
  {
    const Pass pass(*this);
    for (const std::uint32_t slot : order_) {
      Entry& e = entries_[slot];
      if (e.owner != &owner) continue;
      if (e.state == State::Running) {
        // Cannot happen between ticks; if it did, the frame must not touch the owner's count.
        e.cancelRequested = true;
        e.owner = nullptr;
      } else if (e.state != State::Free) {
        e.state = State::Cancelled;
        anyEnded_ = true;
        ++activity_;
      }
    }
  }
  log_.Error("Step routines of \"" + owner.Name() + "\" outlived it; they are stopped");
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
