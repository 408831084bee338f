#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace cw {
namespace {

// Routines that touch their behaviour on every frame: one that outlived its
// owner would read freed memory, which the sanitizer build reports.
class Pulse final : public Behaviour {
 public:
  explicit Pulse(std::vector<std::string>& log) : log_(log) {}
  Routine Beat(std::string name) {
    while (true) {
      co_await NextFrame();
      ++beats;
      log_.push_back(name);
    }
  }
  int beats = 0;

 private:
  std::vector<std::string>& log_;
};

// Runs an action from the place a test names: from an Update or from a routine.
class Driver final : public Behaviour {
 public:
  void Awake() override { WantUpdates(); }
  void Update() override {
    if (fromUpdate) std::exchange(fromUpdate, nullptr)();
  }
  Routine ActWhenAsked() {
    co_await WaitUntil([this] { return static_cast<bool>(fromRoutine); });
    std::exchange(fromRoutine, nullptr)();
  }
  std::function<void()> fromUpdate;
  std::function<void()> fromRoutine;
};

enum class Action { Hide, Destroy, StopAll, SceneLoad };
enum class Moment { BetweenTicks, FromInput, FromUpdate, FromRoutine };

const char* Name(Action a) {
  switch (a) {
    case Action::Hide:
      return "hide";
    case Action::Destroy:
      return "destroy";
    case Action::StopAll:
      return "StopAll";
    case Action::SceneLoad:
      return "scene load";
  }
  return "?";
}

const char* Name(Moment m) {
  switch (m) {
    case Moment::BetweenTicks:
      return "between ticks";
    case Moment::FromInput:
      return "from input";
    case Moment::FromUpdate:
      return "from Update";
    case Moment::FromRoutine:
      return "from a routine";
  }
  return "?";
}

TEST(RoutineLifetimeTest, NoRoutineRunsAfterItsOwnerIsHiddenDestroyedStoppedOrUnloaded) {
  for (Action action : {Action::Hide, Action::Destroy, Action::StopAll, Action::SceneLoad}) {
    for (Moment moment : {Moment::BetweenTicks, Moment::FromInput, Moment::FromUpdate, Moment::FromRoutine}) {
      SCOPED_TRACE(std::string(Name(action)) + " " + Name(moment));
      std::vector<std::string> log;
      Engine engine;
      engine.RegisterScene("Next", [](Engine&) {});
      // The driver and the other object survive scene changes; the owner belongs to the scene.
      Node& driverNode = engine.CreateNode("driver");
      engine.DontDestroyOnLoad(driverNode);
      Driver& driver = driverNode.Add<Driver>();
      // Started first, so the owner's routines are still due after it in the same pass.
      driver.StartRoutine(driver.ActWhenAsked());
      Node& owner = engine.CreateNode("owner");
      Pulse& pulse = owner.Add<Pulse>(log);
      pulse.StartRoutine(pulse.Beat("a1"));
      pulse.StartRoutine(pulse.Beat("a2"));
      Node& otherNode = engine.CreateNode("other");
      engine.DontDestroyOnLoad(otherNode);
      Pulse& other = otherNode.Add<Pulse>(log);
      other.StartRoutine(other.Beat("b"));
      engine.RunTicks(3);

      auto act = [&, ownerRef = Ref<Node>(owner)] {
        log.push_back("ACT");
        Node* o = ownerRef.Get();
        switch (action) {
          case Action::Hide:
            o->SetActive(false);
            break;
          case Action::Destroy:
            engine.Destroy(*o);
            break;
          case Action::StopAll:
            engine.Routines().StopAll();
            break;
          case Action::SceneLoad:
            engine.LoadSceneNow("Next");
            break;
        }
      };
      switch (moment) {
        case Moment::BetweenTicks:
          act();
          break;
        case Moment::FromInput:
          engine.SetInputHandler([&](const InputEvent&) { act(); });
          engine.QueueInput(PressButton{"act"});
          break;
        case Moment::FromUpdate:
          driver.fromUpdate = act;
          break;
        case Moment::FromRoutine:
          driver.fromRoutine = act;
          break;
      }
      engine.RunTicks(5);

      const auto acted = std::find(log.begin(), log.end(), "ACT");
      ASSERT_NE(acted, log.end());
      const auto after = [&](const char* name) { return std::count(acted, log.end(), std::string(name)); };
      EXPECT_EQ(after("a1"), 0);
      EXPECT_EQ(after("a2"), 0);
      EXPECT_EQ(after("b"), action == Action::StopAll ? 0 : 5) << "another object's routine goes on";
      // Left running: the other object's routine and, unless it acted, the driver's.
      const bool stopped = action == Action::StopAll;
      const std::size_t survivors = stopped ? 0U : 1U + (moment == Moment::FromRoutine ? 0U : 1U);
      EXPECT_EQ(engine.Routines().RunningCount(), survivors);
    }
  }
}

Routine BeatWhileBothLive(const Node& partner, std::vector<std::string>& log, const int* watched) {
  co_await EndWhenDestroyed(partner);
  while (true) {
    co_await WaitUntil([watched] { return *watched >= 0; });  // reads the partner's memory
    log.push_back("beat");
    co_await NextFrame();
  }
}

TEST(RoutineLifetimeTest, ALifelineEndsTheRoutineWhenThatObjectIsDestroyedNotWhenHidden) {
  std::vector<std::string> log;
  Engine engine;
  Node& partner = engine.CreateNode("partner");
  Pulse& pulse = partner.Add<Pulse>(log);
  engine.CreateNode("owner").StartRoutine(BeatWhileBothLive(partner, log, &pulse.beats));
  engine.RunTicks(4);
  partner.SetActive(false);
  engine.RunTicks(4);
  const std::size_t whileHidden = log.size();
  EXPECT_GT(whileHidden, 2U) << "a hidden partner does not stop it";
  engine.Destroy(partner);
  engine.RunTicks(4);  // the predicate would read the freed behaviour
  EXPECT_EQ(log.size(), whileHidden);
  EXPECT_EQ(engine.Routines().RunningCount(), 0U);
}

#if CW_ASAN
// Released cells are not reused under the sanitizer: a stale pointer is a report, not a read of another object.
TEST(RoutineLifetimeDeathTest, AStalePointerToAFreedBehaviourIsReported) {
  EXPECT_DEATH(
      {
        std::vector<std::string> log;
        Engine engine;
        Node& node = engine.CreateNode("gone");
        Pulse* stale = &node.Add<Pulse>(log);
        engine.Destroy(node);
        engine.Tick();  // reclaimed
        engine.CreateNode("next").Add<Pulse>(log);
        stale->beats += 1;
      },
      "use-after-free");
}
#endif

}  // namespace
}  // namespace cw
