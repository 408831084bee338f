#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace cw {
namespace {

// Records what happened on which tick, so the tests read as timelines.
struct Timeline {
  std::vector<std::string> events;
  void Mark(Engine& engine, const std::string& what) {
    events.push_back(what + "@" + std::to_string(engine.TickCount()));
  }
};

Routine WaitThenMark(Engine& engine, Timeline& timeline, double seconds, std::string name) {
  timeline.Mark(engine, name + ":start");
  co_await Wait(seconds);
  timeline.Mark(engine, name + ":end");
}

TEST(RoutineTest, StartRunsAtOnceUpToTheFirstWait) {
  Engine engine;
  Timeline t;
  Node& owner = engine.CreateNode("owner");
  owner.StartRoutine(WaitThenMark(engine, t, 0.1, "a"));
  EXPECT_EQ(t.events, std::vector<std::string>{"a:start@0"});
}

TEST(RoutineTest, WaitResumesOnTheFirstTickWithEnoughScaledTime) {
  struct Case {
    double seconds;
    float scale;
    std::uint64_t expectedTick;
  };
  const Case cases[] = {
      {0.1, 1.0F, 6}, {0.5, 1.0F, 30}, {1.0, 1.0F, 60},
      {0.1, 2.0F, 3}, {0.25, 2.0F, 8},  // 7.5 ticks of scaled time: the 8th is the first with enough
      {0.0, 1.0F, 1},                   // a zero wait still yields to the next tick
  };
  for (const Case& c : cases) {
    Engine engine;
    engine.SetTimeScale(c.scale);
    Timeline t;
    engine.CreateNode("owner").StartRoutine(WaitThenMark(engine, t, c.seconds, "w"));
    engine.RunTicks(100);
    ASSERT_EQ(t.events.size(), 2U);
    EXPECT_EQ(t.events[1], "w:end@" + std::to_string(c.expectedTick)) << c.seconds << "s at x" << c.scale;
  }
}

TEST(RoutineTest, ScaleChangeDuringAWaitCountsScaledTime) {
  Engine engine;
  Timeline t;
  engine.CreateNode("owner").StartRoutine(WaitThenMark(engine, t, 1.0, "w"));
  engine.RunTicks(30);  // 0.5 s at x1
  engine.SetTimeScale(2.0F);
  engine.RunTicks(20);  // 15 more ticks of x2 complete the second
  EXPECT_EQ(t.events.back(), "w:end@45");
}

Routine RealtimeWait(Engine& engine, Timeline& t) {
  co_await WaitRealtime(0.5);
  t.Mark(engine, "real");
}

TEST(RoutineTest, RealtimeWaitIgnoresTheTimeScale) {
  Engine engine;
  engine.SetTimeScale(2.0F);
  Timeline t;
  engine.CreateNode("owner").StartRoutine(RealtimeWait(engine, t));
  engine.RunTicks(40);
  EXPECT_EQ(t.events, std::vector<std::string>{"real@30"});
}

Routine EveryFrame(Engine& engine, Timeline& t, int frames) {
  for (int i = 0; i < frames; ++i) {
    co_await NextFrame();
    t.Mark(engine, "f");
  }
}

TEST(RoutineTest, NextFrameResumesOnEachFollowingTick) {
  Engine engine;
  Timeline t;
  engine.CreateNode("owner").StartRoutine(EveryFrame(engine, t, 3));
  engine.RunTicks(5);
  EXPECT_EQ(t.events, (std::vector<std::string>{"f@1", "f@2", "f@3"}));
}

// One step of a walk of `at` up to `to`, one a tick; true once there.
auto StepTo(Engine& e, Timeline& t, int& at, int to) {
  return [&e, &t, &at, to] {
    t.Mark(e, "x" + std::to_string(at));
    if (at == to) return true;
    ++at;
    return false;
  };
}

// The walk by a frame step or by a resume a frame.
Routine Walk(Engine& e, Timeline& t, int& at, int to, bool byFrameStep) {
  if (byFrameStep) {
    co_await EachFrameUntil(StepTo(e, t, at, to));
  } else {
    while (!StepTo(e, t, at, to)()) co_await NextFrame();
  }
  t.Mark(e, "arrived");
}

Routine WalkRestWalk(Engine& e, Timeline& t, int& at) {
  co_await EachFrameUntil(StepTo(e, t, at, 40));
  co_await Wait(0.3);
  t.Mark(e, "rested");
  co_await EachFrameUntil(StepTo(e, t, at, 60));
  t.Mark(e, "arrived");
}

Routine WatchFor(Engine& e, Timeline& t, const int& at, int value, std::string name) {
  co_await WaitUntil([&at, value] { return at >= value; });
  t.Mark(e, name);
}

// On each side of a walk in start order, a watcher sees it as the same tick leaves it.
TEST(RoutineTest, AFrameStepRunsAsALoopOfNextFramesInTheRoutinesTurn) {
  std::vector<std::string> seen[2];
  for (const bool byFrameStep : {false, true}) {
    Engine engine;
    Timeline t;
    int at = 0;
    Node& owner = engine.CreateNode("owner");
    owner.StartRoutine(WatchFor(engine, t, at, 2, "before"));
    owner.StartRoutine(Walk(engine, t, at, 3, byFrameStep));
    owner.StartRoutine(WatchFor(engine, t, at, 2, "after"));
    engine.RunTicks(6);
    seen[byFrameStep ? 1 : 0] = t.events;
  }
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[1], (std::vector<std::string>{"x0@0", "x1@1", "after@1", "before@2", "x2@2", "x3@3", "arrived@3"}));
}

Routine Until(Engine& engine, Timeline& t, const int& counter) {
  co_await WaitUntil([&counter] { return counter >= 0; });  // holds already: no wait
  t.Mark(engine, "at-once");
  co_await WaitUntil([&counter] { return counter >= 3; });
  t.Mark(engine, "three");
  co_await WaitUntil([&counter] { return counter >= 5; }, 0.1);  // and then 0.1 s more
  t.Mark(engine, "five-and-a-pause");
  co_await WaitUntil([&counter] { return counter >= 0; }, 0.0);  // holds: just the pause
  t.Mark(engine, "next-frame");
}

TEST(RoutineTest, WaitUntilChecksOnLaterTicksAndNotAtAllWhenItHolds) {
  Engine engine;
  Timeline t;
  int counter = 0;
  engine.CreateNode("owner").StartRoutine(Until(engine, t, counter));
  for (int i = 0; i < 20; ++i) {
    ++counter;
    engine.Tick();
  }
  EXPECT_EQ(t.events, (std::vector<std::string>{"at-once@0", "three@3", "five-and-a-pause@11", "next-frame@12"}));
}

class Ticker : public Behaviour {
 public:
  explicit Ticker(Timeline& t) : timeline_(t) {}
  void Awake() override { WantUpdates(); }
  void Update() override { timeline_.Mark(GetEngine(), "update"); }

 private:
  Timeline& timeline_;
};

TEST(RoutineTest, ATickRunsInputThenUpdatesThenRoutinesInStartOrder) {
  Engine engine;
  Timeline t;
  Node& owner = engine.CreateNode("owner");
  owner.Add<Ticker>(t);
  engine.SetInputHandler([&](const InputEvent&) { t.Mark(engine, "input"); });
  // Started in the order b, a: both due on tick 1, they resume in that order.
  owner.StartRoutine(WaitThenMark(engine, t, 0.0, "b"));
  owner.StartRoutine(WaitThenMark(engine, t, 0.0, "a"));
  engine.QueueInput(PressButton{"skip"});
  t.events.clear();
  engine.Tick();
  EXPECT_EQ(t.events, (std::vector<std::string>{"input@1", "update@1", "b:end@1", "a:end@1"}));
}

class StartsOnFirstFrame : public Behaviour {
 public:
  explicit StartsOnFirstFrame(Timeline& t) : timeline_(t) {}
  void Start() override { StartRoutine(WaitThenMark(GetEngine(), timeline_, 0.1, "fromStart")); }

 private:
  Timeline& timeline_;
};

TEST(RoutineTest, AWaitBegunDuringATickCountsFromThatTick) {
  Engine engine;
  Timeline t;
  engine.RunTicks(10);
  engine.CreateNode("late").Add<StartsOnFirstFrame>(t);
  engine.RunTicks(10);
  EXPECT_EQ(t.events, (std::vector<std::string>{"fromStart:start@11", "fromStart:end@17"}));
}

TEST(RoutineTest, RoutinesEndWithTheirOwner) {
  Engine engine;
  Timeline t;
  Node& parent = engine.CreateNode("panel");
  Node& child = engine.CreateNode("fade", &parent);
  Node& other = engine.CreateNode("other");
  child.StartRoutine(WaitThenMark(engine, t, 0.5, "hiddenParent"));
  other.StartRoutine(WaitThenMark(engine, t, 0.5, "destroyed"));
  Node& survivor = engine.CreateNode("survivor");
  survivor.StartRoutine(WaitThenMark(engine, t, 0.5, "kept"));

  parent.SetActive(false);  // hiding an ancestor hides the owner
  engine.Destroy(other);
  engine.RunTicks(10);
  parent.SetActive(true);  // showing it again does not bring the routine back
  engine.RunTicks(60);

  EXPECT_EQ(engine.Routines().RunningCount(), 0U);
  EXPECT_EQ(t.events,
            (std::vector<std::string>{"hiddenParent:start@0", "destroyed:start@0", "kept:start@0", "kept:end@30"}));
}

Routine HideSelfThenWait(Node& self, Timeline& t) {
  self.SetActive(false);
  t.Mark(self.GetEngine(), "after-hide");  // the code up to the next wait still runs
  co_await NextFrame();
  t.Mark(self.GetEngine(), "never");
}

TEST(RoutineTest, ARoutineThatHidesItsOwnerEndsAtItsNextWait) {
  Engine engine;
  Timeline t;
  Node& owner = engine.CreateNode("owner");
  owner.StartRoutine(HideSelfThenWait(owner, t));
  engine.RunTicks(3);
  EXPECT_EQ(t.events, std::vector<std::string>{"after-hide@0"});
  EXPECT_EQ(engine.Routines().RunningCount(), 0U);
}

TEST(RoutineTest, StartOnAHiddenObjectIsRefusedWithALogLine) {
  Engine engine;
  Timeline t;
  Node& owner = engine.CreateNode("hidden");
  owner.SetActive(false);
  RoutineHandle h = owner.StartRoutine(WaitThenMark(engine, t, 0.1, "x"));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(t.events.empty());
  EXPECT_TRUE(engine.log.Contains("inactive"));
}

TEST(RoutineTest, HandleStopsOneRoutineAndInvokeDefersACall) {
  Engine engine;
  Timeline t;
  Node& owner = engine.CreateNode("owner");
  RoutineHandle stopped = owner.StartRoutine(WaitThenMark(engine, t, 0.1, "stopped"));
  Invoke(owner, 1.0, [&] { t.Mark(engine, "invoked"); });
  stopped.Stop();
  EXPECT_FALSE(stopped.IsRunning());
  engine.RunTicks(70);
  EXPECT_EQ(t.events, (std::vector<std::string>{"stopped:start@0", "invoked@60"}));
}

Routine Throws() {
  co_await NextFrame();
  throw std::runtime_error("boom");
}

TEST(RoutineTest, AnExceptionEndsOnlyThatRoutineWithALogLine) {
  Engine engine;
  Timeline t;
  Node& owner = engine.CreateNode("owner");
  owner.StartRoutine(Throws());
  owner.StartRoutine(WaitThenMark(engine, t, 0.1, "other"));
  engine.RunTicks(10);
  EXPECT_TRUE(engine.log.Contains("boom"));
  EXPECT_EQ(t.events.back(), "other:end@6");
}

// An Update that acts once, when the clock reaches its time, and says so through QuietUntil.
class Alarm : public Behaviour {
 public:
  Alarm(Timeline& t, double at) : t_(t), at_(at) {}
  void Awake() override { WantUpdates(); }
  void Update() override {
    if (GetEngine().Time() < at_) return;
    t_.Mark(GetEngine(), "alarm");
    at_ = std::numeric_limits<double>::infinity();
  }
  double QuietUntil() const override { return at_; }

 private:
  Timeline& t_;
  double at_;
};

Routine Driver(Engine& e, Timeline& t, bool& open, bool& lit, Node& doomed) {
  co_await Wait(0.1);
  t.Mark(e, "a");
  e.SetTimeScale(2.0F);
  co_await Wait(0.25);
  t.Mark(e, "b");
  open = true;
  co_await WaitRealtime(0.2);
  t.Mark(e, "c");
  e.Destroy(doomed);
  co_await Wait(0.7);
  lit = true;
  t.Mark(e, "d");
}

Routine Watcher(Engine& e, Timeline& t, const bool& open, const bool& lit) {
  co_await WaitUntil([&open] { return open; });
  t.Mark(e, "opened");
  co_await WaitUntil([&lit] { return lit; }, 0.15);
  t.Mark(e, "lit");
}

Routine Tied(Engine& e, Timeline& t, const Node& doomed) {
  co_await EndWhenDestroyed(doomed);
  co_await Wait(5.0);
  t.Mark(e, "outlived");
}

// Timed waits in scaled and real time, a change of scale, conditions set by another routine, a
// condition with a wait after it, a lifeline cut by a destruction and an Update on a clock.
struct World {
  Timeline timeline;
  bool open = false;
  bool lit = false;
  explicit World(Engine& engine) {
    engine.isDrawn = false;
    Node& keeper = engine.CreateNode("keeper");
    Node& doomed = engine.CreateNode("doomed");
    keeper.Add<Alarm>(timeline, 1.3);
    keeper.StartRoutine(Driver(engine, timeline, open, lit, doomed));
    keeper.StartRoutine(Watcher(engine, timeline, open, lit));
    keeper.StartRoutine(Tied(engine, timeline, doomed));
  }
};

TEST(SkipIdleTicksTest, SkippingTheIdleTicksPlaysTheWorldAsTickingEveryOne) {
  constexpr std::uint64_t kTicks = 200;
  Engine a;
  World ticked(a);
  a.RunTicks(kTicks);

  Engine b;
  World skipped(b);
  std::uint64_t jumped = 0;
  while (b.TickCount() < kTicks) {
    const std::uint64_t n = b.SkipIdleTicks(kTicks - b.TickCount());
    jumped += n;
    if (n == 0) b.Tick();
  }

  EXPECT_EQ(skipped.timeline.events, ticked.timeline.events);
  EXPECT_EQ(ticked.timeline.events.size(), 7U);  // a, b, opened, c, alarm, d, lit: "outlived" was cut
  EXPECT_GT(jumped, kTicks / 2);
  EXPECT_EQ(b.TickCount(), a.TickCount());
  // The clocks are summed tick by tick as Tick sums them, to the last bit.
  EXPECT_EQ(b.Time(), a.Time());
  EXPECT_EQ(b.RealTime(), a.RealTime());
  EXPECT_EQ(b.DeltaTime(), a.DeltaTime());
}

// A walk by frame steps that a routine waits for, a timed wait after it and an Update on a clock.
struct WalkWorld {
  Timeline timeline;
  int at = 0;
  explicit WalkWorld(Engine& engine) {
    engine.isDrawn = false;
    Node& keeper = engine.CreateNode("keeper");
    keeper.Add<Alarm>(timeline, 0.5);
    keeper.StartRoutine(WatchFor(engine, timeline, at, 20, "halfway"));
    keeper.StartRoutine(WalkRestWalk(engine, timeline, at));
  }
};

TEST(RunRoutineTicksTest, RunningTheRoutineTicksAloneActsAsTickingEveryOneAndStopsWhereARoutineWentOn) {
  constexpr std::uint64_t kTicks = 120;
  Engine a;
  WalkWorld ticked(a);
  a.RunTicks(kTicks);

  Engine b;
  WalkWorld fast(b);
  std::uint64_t ran = 0;
  std::vector<std::uint64_t> looked;  // the ticks after which the caller had a look
  while (b.TickCount() < kTicks) {
    const std::uint64_t n = b.PassQuietTicks(kTicks - b.TickCount());  // as the simulator lets them go
    ran += n;
    if (n == 0) b.Tick();
    looked.push_back(b.TickCount());
  }

  EXPECT_EQ(fast.timeline.events, ticked.timeline.events);
  EXPECT_EQ(fast.at, ticked.at);
  EXPECT_GT(ran, kTicks / 2);
  EXPECT_EQ(b.Time(), a.Time());
  EXPECT_EQ(b.RealTime(), a.RealTime());
  // What a routine did, besides its frame steps, the caller saw on that very tick.
  for (const std::string& event : fast.timeline.events) {
    if (event[0] == 'x') continue;
    const std::uint64_t tick = std::stoull(event.substr(event.find('@') + 1));
    if (tick > 0) {
      EXPECT_NE(std::find(looked.begin(), looked.end(), tick), looked.end()) << event;
    }
  }
}

Routine WalkThenDestroy(Engine& e, Timeline& t, int& at, Node& doomed) {
  co_await EachFrameUntil(StepTo(e, t, at, 6));
  t.Mark(e, "arrived");
  at = 100;
  e.Destroy(doomed);
}

// On the tick a walk ends, routines after it in start order go on too: one tied to what the walk's
// end destroys and a condition the walk's end makes hold; a timed wait that is not due yet stays.
struct CrowdedTickWorld {
  Timeline timeline;
  int at = 0;
  explicit CrowdedTickWorld(Engine& engine) {
    engine.isDrawn = false;
    Node& keeper = engine.CreateNode("keeper");
    Node& doomed = engine.CreateNode("doomed");
    keeper.StartRoutine(WalkThenDestroy(engine, timeline, at, doomed));
    keeper.StartRoutine(WaitThenMark(engine, timeline, 0.2, "timer"));
    keeper.StartRoutine(Tied(engine, timeline, doomed));
    keeper.StartRoutine(WatchFor(engine, timeline, at, 100, "seen"));
  }
};

Routine RestThenWalk(Engine& e, Timeline& t, int& at, double rest) {
  co_await Wait(rest);
  t.Mark(e, "rested");
  co_await EachFrameUntil(StepTo(e, t, at, 5));
  t.Mark(e, "arrived");
}

// Rests that end on the two ticks before a per-frame callback acts and on its tick (its clock, summed
// tick by tick, reaches 0.5 s a tick after the waits' tolerance does), each followed by a walk: idle
// ticks, then routine ticks, up to the callback's tick.
struct RestsAroundAnAlarmWorld {
  Timeline timeline;
  int at[3] = {0, 0, 0};
  explicit RestsAroundAnAlarmWorld(Engine& engine) {
    engine.isDrawn = false;
    Node& keeper = engine.CreateNode("keeper");
    keeper.Add<Alarm>(timeline, 0.5);
    const double tick = Engine::kTickSeconds;
    keeper.StartRoutine(RestThenWalk(engine, timeline, at[0], 0.5 - tick));
    keeper.StartRoutine(RestThenWalk(engine, timeline, at[1], 0.5));
    keeper.StartRoutine(RestThenWalk(engine, timeline, at[2], 0.5 + tick));
  }
};

TEST(RunRoutineTicksTest, PassingTheQuietTicksPlaysEveryWorldAsTickingEveryOne) {
  constexpr std::uint64_t kTicks = 400;
  auto play = [](auto& world, Engine& engine, bool quietly) {
    while (engine.TickCount() < kTicks) {
      if (!quietly || engine.PassQuietTicks(kTicks - engine.TickCount()) == 0) engine.Tick();
    }
    return world.timeline.events;
  };
  auto compare = [&]<class W>(const char* what) {
    Engine a;
    Engine b;
    W ticked(a);
    W quiet(b);
    EXPECT_EQ(play(quiet, b, true), play(ticked, a, false)) << what;
    EXPECT_EQ(b.Time(), a.Time()) << what;
    return ticked.timeline.events;
  };
  compare.operator()<World>("timed waits, conditions and a lifeline");
  const std::vector<std::string> crowded = compare.operator()<CrowdedTickWorld>("a crowded tick");
  const std::vector<std::string> rests = compare.operator()<RestsAroundAnAlarmWorld>("rests around an alarm");
  for (const char* event : {"rested@29", "rested@30", "alarm@31", "rested@31"}) {
    EXPECT_NE(std::find(rests.begin(), rests.end(), event), rests.end()) << event;
  }
  // The scene is as meant: the walk's end and the condition fall on one tick, and the tie is cut.
  for (const char* event : {"arrived@6", "seen@6", "timer:end@12"}) {
    EXPECT_NE(std::find(crowded.begin(), crowded.end(), event), crowded.end()) << event;
  }
  for (const std::string& event : crowded) EXPECT_EQ(event.find("outlived"), std::string::npos);
}

class Busy : public Behaviour {
 public:
  void Awake() override { WantUpdates(); }
  void Update() override {}
};

TEST(SkipIdleTicksTest, NothingIsSkippedWhereATickMightDoSomething) {
  struct Case {
    const char* what;
    std::function<void(Engine&)> set;
    bool routineTicksToo;  // RunRoutineTicks runs none either
  };
  const Case cases[] = {
      {"a drawn world", [](Engine& e) { e.isDrawn = true; }, true},
      {"queued input", [](Engine& e) { e.QueueInput(PressButton{"ok"}); }, true},
      {"an Update that does not say when it acts",
       [](Engine& e) {
         e.CreateNode("busy").Add<Busy>();
         e.Tick();
       },
       true},
      {"a routine going on next frame",
       [](Engine& e) { e.CreateNode("r").StartRoutine([]() -> Routine { co_await NextFrame(); }()); }, false},
      {"a frame step",
       [](Engine& e) {
         e.CreateNode("r").StartRoutine([]() -> Routine { co_await EachFrameUntil([] { return false; }); }());
       },
       false},
      {"a condition that has come to hold",
       [](Engine& e) {
         static bool holds;
         holds = false;
         e.CreateNode("r").StartRoutine([]() -> Routine { co_await WaitUntil([] { return holds; }); }());
         holds = true;
       },
       false},
  };
  for (const Case& c : cases) {
    Engine engine;
    engine.isDrawn = false;
    engine.CreateNode("sleeper").StartRoutine([]() -> Routine { co_await Wait(10.0); }());
    engine.Tick();
    c.set(engine);
    EXPECT_EQ(engine.SkipIdleTicks(100), 0U) << c.what;
    if (c.routineTicksToo) {
      EXPECT_EQ(engine.RunRoutineTicks(100), 0U) << c.what;
    }
  }
}

}  // namespace
}  // namespace cw
