#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Coroutine.h"

namespace cw {

class Node;
class Log;
class Scheduler;
struct NodeSlot;

// A step routine: a coroutine that advances in steps separated by
// `co_await Wait(seconds)` or `co_await NextFrame()`. Created suspended;
// Node::StartRoutine runs it at once up to its first wait.
class Routine {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    std::uint32_t slot = 0;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Waits in scaled game seconds (or real seconds); always resumes on a later tick.
struct WaitAwaiter {
  double seconds;
  bool realtime;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes on the first later tick at which `done` holds, checked in the
// routine's turn (and maybe between ticks: it only reads); does not wait at all when it holds already. With `then`, it
// waits that many scaled seconds more from the tick `done` first held, as a
// Wait written after it would. A routine stopped while it runs never
// evaluates `done` again: what it reads may be gone.
struct UntilAwaiter {
  std::function<bool()> done;
  std::optional<double> then;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// Registers the wait of UntilAwaiter on `done(state)`; false where it holds already and no wait follows.
bool SuspendUntil(Routine::Handle handle, bool (*done)(const void*), const void* state, std::optional<double> then);

// UntilAwaiter for a condition of a known type: asked each tick by a plain call, not through a
// std::function (which would also be allocated for each wait).
template <class Done>
struct ConditionAwaiter {
  Done done;
  std::optional<double> then;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle handle) const { return SuspendUntil(handle, &Call, &done, then); }
  void await_resume() const noexcept {}
  static bool Call(const void* state) { return (*static_cast<const Done*>(state))(); }
};

// Ties the routine to another object besides its owner: it ends, without
// resuming again, once `node` is destroyed (hiding it is not enough, as a
// fallen hero is hidden yet its step still finishes). Never suspends.
struct LifelineAwaiter {
  const Node* node;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return {seconds, false}; }
inline WaitAwaiter WaitRealtime(double seconds) { return {seconds, true}; }
inline WaitAwaiter NextFrame() { return {0.0, false}; }
inline UntilAwaiter WaitUntil(std::function<bool()> done, std::optional<double> then = std::nullopt) {
  return {std::move(done), then};
}
template <class Done>
ConditionAwaiter<Done> WaitUntil(Done done, std::optional<double> then = std::nullopt) {
  return {std::move(done), then};
}
inline LifelineAwaiter EndWhenDestroyed(const Node& node) { return {&node}; }

// Registers a routine whose `step` the scheduler calls once a tick (see EachFrameUntil).
void SuspendForFrameSteps(Routine::Handle handle, bool (*step)(void*), void* state);

// Calls `step` at once and then once a tick in the routine's turn, until it answers true; the routine
// goes on in that same turn. The same as `while (!step()) co_await NextFrame();`, but a walk then
// costs a call a tick instead of a resume, and the scheduler knows it moves things and does nothing else.
template <class Step>
struct FrameStepAwaiter {
  Step step;
  bool await_ready() { return step(); }
  void await_suspend(Routine::Handle handle) { SuspendForFrameSteps(handle, &Call, &step); }
  void await_resume() const noexcept {}
  static bool Call(void* state) { return (*static_cast<Step*>(state))(); }
};
template <class Step>
FrameStepAwaiter<Step> EachFrameUntil(Step step) {
  return {std::move(step)};
}

// Names one started routine; stays safe to use after the routine ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(Scheduler* scheduler, std::uint32_t slot, std::uint32_t generation)
      : scheduler_(scheduler), slot_(slot), generation_(generation) {}

  bool IsRunning() const;
  void Stop() const;

 private:
  Scheduler* scheduler_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// Owns every running routine. Within a tick, routines whose wait is over
// resume in the order they were started; a wait of s seconds resumes on the
// first tick at which at least s scaled seconds have passed since it began.
class Scheduler {
 public:
  explicit Scheduler(Log& log) : log_(log) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine at once up to its first wait. The owner's slot decides
  // its life: it is stopped when the owner is hidden or destroyed.
  RoutineHandle Start(Node& owner, Routine routine);

  // The clock of the tick now running: waits begun from here on count from it.
  void SetNow(std::uint64_t tick, double time, double realTime) {
    tick_ = tick;
    time_ = time;
    realTime_ = realTime;
  }
  // Resumes every routine whose wait is over, then frees the ended ones.
  void Tick();
  void StopOwnedBy(const Node& owner);
  void StopAll();

  std::size_t RunningCount() const;
  // After PrepareQuietTicks, the clocks (scaled, real) below which no wait begun so far is over;
  // nothing when a pass might act at once whatever the clock (a frame step, a condition that holds,
  // a routine to stop or free).
  std::optional<std::pair<double, double>> IdleBound() const;
  // Whether a pass on a tick with this clock would resume, stop or free any routine, with the
  // world as it was when IdleBound last answered.
  bool AnyDueAt(std::uint64_t tick, double time, double realTime) const;
  // Since the last pass began, a routine has waited for the next frame or on a condition: the coming
  // tick most likely resumes or looks at it (a hint only: AnyDueAt tells for sure).
  bool LastPassBusy() const { return lastPassBusy_; }
  // Counts the routines' resumes and ends: while it stands still, passes have only looked at
  // conditions and run frame steps (EachFrameUntil).
  std::uint64_t Activity() const { return activity_; }
  // Notes, for IdleBound and QuietTick, the routines that wait on a condition or step each frame,
  // and the clocks below which none of the others is due; false when some routine is not simply waiting.
  bool PrepareQuietTicks();
  // Tick, on a clock below those bounds, while Activity still stands where PrepareQuietTicks found
  // it and nothing was destroyed since the last pass: the timed waits, which cannot be due, go
  // unread. Falls back to Tick where that does not hold.
  void QuietTick();

 private:
  friend struct WaitAwaiter;
  friend struct UntilAwaiter;
  friend struct LifelineAwaiter;
  friend void SuspendForFrameSteps(Routine::Handle handle, bool (*step)(void*), void* state);
  friend bool SuspendUntil(Routine::Handle handle, bool (*done)(const void*), const void* state,
                           std::optional<double> then);
  friend class Engine;
  friend class RoutineHandle;
  friend struct Routine::promise_type;

  enum class State : std::uint8_t { Free, Running, Waiting, Finished, Cancelled };

  struct Entry {
    Routine::Handle handle;
    Node* owner = nullptr;
    std::uint32_t generation = 0;
    State state = State::Free;
    bool cancelRequested = false;
    bool realtime = false;
    bool hasThen = false;  // a wait of thenSeconds follows once `until` holds
    std::uint64_t beginTick = 0;
    double beginTime = 0.0;
    double seconds = 0.0;
    bool (*until)(const void*) = nullptr;  // the condition waited on, asked as until(untilState)
    const void* untilState = nullptr;      // lives in the suspended routine's frame
    double thenSeconds = 0.0;
    bool (*frameStep)(void*) = nullptr;  // called once a tick until it answers true; its state lives in the frame
    void* frameStepState = nullptr;
    // Other objects the routine ends with: their slots and the generations they had.
    std::vector<std::pair<const NodeSlot*, std::uint32_t>> lifelines;
  };

  // Keeps ended routines in their slots while a pass over order_ runs, and
  // frees them once the outermost pass is over.
  class Pass {
   public:
    explicit Pass(Scheduler& s) : s_(s) { ++s_.passDepth_; }
    ~Pass() {
      if (--s_.passDepth_ == 0) s_.Retire();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    Scheduler& s_;
  };

  void Resume(std::uint32_t slot);
  void Suspend(std::uint32_t slot, double seconds, bool realtime);
  void Cancel(std::uint32_t slot);
  void Retire();
  bool IsDue(Entry& e);
  // Guards against float drift: six ticks of 1/60 s are a wait of 0.1 s.
  static constexpr double kTimeEpsilon = 1e-9;
  // The pass of Tick over order_ from `first` on; lifelines are read once more is destroyed than
  // `destroyedBefore`.
  void PassFrom(std::size_t first, std::uint64_t destroyedBefore);
  // The scaled clock (realtime false) or real clock below which a timed wait cannot be due.
  static double DueBound(const Entry& e);
  void AddLifeline(std::uint32_t slot, const Node& node);
  bool LifelineCut(const Entry& e) const;
  // Frees the routines still registered to a node whose memory is about to go.
  void Abandon(const Node& owner);

  // Entries by slot, in blocks that never move: a routine may start others while its own entry is in
  // use. A slot finds its entry with a shift and a mask, where a deque would divide.
  class EntryTable {
   public:
    Entry& operator[](std::size_t slot) { return blocks_[slot >> kShift][slot & kMask]; }
    const Entry& operator[](std::size_t slot) const { return blocks_[slot >> kShift][slot & kMask]; }
    std::size_t Size() const { return size_; }
    void Add() {
      if (size_ == blocks_.size() << kShift) blocks_.push_back(std::make_unique<Entry[]>(std::size_t{1} << kShift));
      ++size_;
    }

   private:
    static constexpr std::size_t kShift = 5;
    static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t size_ = 0;
  };

  Log& log_;
  EntryTable entries_;
  std::vector<std::uint32_t> order_;  // slots in start order
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> retiring_;  // scratch of Retire, kept for its capacity
  std::uint64_t tick_ = 0;
  double time_ = 0.0;
  double realTime_ = 0.0;
  int passDepth_ = 0;
  bool anyEnded_ = false;       // some routine is Finished or Cancelled and not yet retired
  bool lastPassBusy_ = true;    // see LastPassBusy
  std::uint64_t activity_ = 0;  // see Activity
  // Objects destroyed so far, counted by the engine: a lifeline is cut only by one of these.
  std::uint64_t destroyed_ = 0;
  std::uint64_t destroyedAtLastPass_ = 0;  // destroyed_ as the last Tick pass began
  // What PrepareQuietTicks found: where in order_ the conditions and frame steps stand, the
  // timed waits' bounds, and the Activity it holds for.
  struct Watched {
    Entry* entry;       // entries never move
    std::size_t index;  // where in order_ its slot stands
  };
  std::vector<Watched> watched_;
  std::pair<double, double> quietBound_{0.0, 0.0};
  std::uint64_t quietActivity_ = 0;
  bool quietReady_ = false;
  bool quietFrameSteps_ = false;  // some watched routine steps each frame
};

// Inline, with IsDue: the engine runs a quiet tick for every frame of a walk.
inline void Scheduler::QuietTick() {
  if (!quietReady_ || activity_ != quietActivity_ || destroyed_ != destroyedAtLastPass_ || time_ >= quietBound_.first ||
      realTime_ >= quietBound_.second) {
    Tick();
    return;
  }
  const Pass pass(*this);
  lastPassBusy_ = false;
  // Nothing destroyed and nothing resumed since order_ was read: the entries passed over are
  // timed waits that are not due, and no lifeline is cut, as Tick would find.
  for (const Watched& w : watched_) {
    if (IsDue(*w.entry)) {
      Resume(order_[w.index]);
      PassFrom(w.index + 1, destroyedAtLastPass_);
      return;
    }
  }
}

inline bool Scheduler::IsDue(Entry& e) {
  if (tick_ <= e.beginTick) return false;
  if (e.frameStep != nullptr) {
    if (!e.frameStep(e.frameStepState)) {
      lastPassBusy_ = true;  // it steps on the coming tick too
      return false;
    }
    e.frameStep = nullptr;
    return true;
  }
  if (e.until != nullptr) {
    if (!e.until(e.untilState)) return false;
    if (!e.hasThen) return true;
    // Now the wait that follows begins, counted from this tick.
    e.until = nullptr;
    e.hasThen = false;
    e.beginTick = tick_;
    e.beginTime = time_;
    e.seconds = e.thenSeconds;
    return false;
  }
  const double now = e.realtime ? realTime_ : time_;
  return now - e.beginTime + kTimeEpsilon >= e.seconds;
}

}  // namespace cw
