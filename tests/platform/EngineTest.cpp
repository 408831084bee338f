/*
 * Drives an Engine by hand, one Tick at a time, and compares what its nodes and behaviours did
 * with exact expected results. Small behaviours report their callbacks into a log or counter that
 * the test reads, often with the tick number, so that both order and timing are pinned. Work is
 * set up between ticks and takes effect either at once (waking, hiding, references turning null)
 * or in the next tick (Start, queued input, asynchronous scene loads), and the tests fix which is
 * which. Separate cases cover asset names, which are shared by the whole process, and events,
 * which need no engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Ui.h"

namespace cw {
namespace {

// One log is shared by several probes, so entries of different objects stand in the order in which
// the engine made the calls.
struct Calls {
  std::vector<std::string> log;
};

// Writes the name, the callback and the tick into the shared log, so comparing one list checks who
// ran, in which order and when. The log is held by reference and OnDestroy writes to it too, so it
// must outlive the engine.
class Probe : public Behaviour {
 public:
  Probe(Calls& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
  void Awake() override {
    calls_.log.push_back(name_ + ".Awake@" + std::to_string(GetEngine().TickCount()));
    // Asking for updates in Awake puts the probe in the update order at the moment it wakes.
    WantUpdates();
  }
  void Start() override { calls_.log.push_back(name_ + ".Start@" + std::to_string(GetEngine().TickCount())); }
  void Update() override { calls_.log.push_back(name_ + ".Update@" + std::to_string(GetEngine().TickCount())); }
  void OnDestroy() override { calls_.log.push_back(name_ + ".OnDestroy"); }

 private:
  Calls& calls_;
  std::string name_;
};

// Tick 1 gives both Start and the first Update. Tick 2 is skipped because the behaviour is
// disabled and tick 3 because its node is inactive. Tick 4 updates again without a second Awake or
// Start, and the destroyed node gets no Update in tick 5.
TEST(EngineTest, LifecycleAwakeAtOnceStartOnTheNextTickUpdateWhileActiveAndEnabled) {
  Calls calls;
  Engine engine;
  Node& node = engine.CreateNode("n");
  Probe& probe = node.Add<Probe>(calls, "p");
  engine.Tick();
  probe.enabled = false;
  engine.Tick();
  probe.enabled = true;
  node.SetActive(false);
  engine.Tick();
  node.SetActive(true);
  engine.Tick();
  engine.Destroy(node);
  engine.Tick();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"p.Awake@0", "p.Start@1", "p.Update@1", "p.Update@4", "p.OnDestroy"}));
}

// Like Probe, but its Update changes only looks.
class LooksProbe : public Behaviour {
 public:
  LooksProbe(Calls& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
  // Logs no Awake, unlike Probe, so the expected list opens with the entries of a and b alone.
  void Awake() override { WantUpdatesWhenDrawn(); }
  void Update() override { calls_.log.push_back(name_ + ".Update@" + std::to_string(GetEngine().TickCount())); }

 private:
  Calls& calls_;
  std::string name_;
};

// Ticks 1, 3 and 5 are drawn, 2 and 4 are not. The looks probe must return in tick 3 between a and
// b, its place by registration, and not at the end of the list.
TEST(EngineTest, UpdatesForLooksRunOnlyWhileDrawnInRegistrationOrder) {
  Calls calls;
  Engine engine;
  engine.CreateNode("a").Add<Probe>(calls, "a");
  Node& looks = engine.CreateNode("looks");
  looks.Add<LooksProbe>(calls, "looks");
  engine.CreateNode("b").Add<Probe>(calls, "b");
  engine.Tick();
  engine.isDrawn = false;  // a fast-forward: only what the rules need runs
  engine.Tick();
  engine.isDrawn = true;  // the window takes over again, with the same order as before
  engine.Tick();
  // Destroyed while drawing is on, then ticked first without drawing: the removal has to hold when
  // drawing returns in tick 5.
  engine.Destroy(looks);
  engine.isDrawn = false;
  engine.Tick();
  engine.isDrawn = true;
  engine.Tick();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"a.Awake@0", "b.Awake@0", "a.Start@1", "b.Start@1", "a.Update@1",
                                                 "looks.Update@1", "b.Update@1", "a.Update@2", "b.Update@2",
                                                 "a.Update@3", "looks.Update@3", "b.Update@3", "a.Update@4",
                                                 "b.Update@4", "a.Update@5", "b.Update@5"}));
}

class EnableCounter : public Behaviour {
 public:
  void OnEnable() override { ++enables; }
  int enables = 0;
};

TEST(EngineTest, OnEnableRunsEachTimeTheObjectIsShown) {
  Engine engine;
  Node& panel = engine.CreateNode("panel");
  panel.SetActive(false);
  // The button itself stays active throughout; only its parent hides it, so OnEnable has to follow
  // the state of the whole chain of parents.
  Node& button = engine.CreateNode("close", &panel);
  EnableCounter& counter = button.Add<EnableCounter>();
  EXPECT_EQ(counter.enables, 0) << "hidden: not yet";
  panel.SetActive(true);
  EXPECT_EQ(counter.enables, 1);
  panel.SetActive(false);
  panel.SetActive(true);
  EXPECT_EQ(counter.enables, 2);
  button.SetActive(true);  // already shown: nothing
  EXPECT_EQ(counter.enables, 2);
}

// Tick 1 passes without a call because the parent is hidden. Showing the parent wakes the child at
// once, while the count is still 1, and Start and Update follow in tick 2.
TEST(EngineTest, AHiddenObjectAwakesWhenFirstShown) {
  Calls calls;  // outlives the engine, which destroys its objects last
  Engine engine;
  Node& parent = engine.CreateNode("panel");
  parent.SetActive(false);
  Node& child = engine.CreateNode("child", &parent);
  child.Add<Probe>(calls, "c");
  engine.Tick();
  EXPECT_TRUE(calls.log.empty());
  parent.SetActive(true);
  engine.Tick();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"c.Awake@1", "c.Start@2", "c.Update@2"}));
}

// Only the parent is destroyed, yet the reference to its child turns null as well, and both do so
// at once, before the tick that frees the memory.
TEST(EngineTest, ReferencesTurnNullWhenTheObjectOrAnAncestorIsDestroyed) {
  Engine engine;
  Node& parent = engine.CreateNode("wall");
  Node& torch = engine.CreateNode("torch", &parent);
  Ref<Node> parentRef(parent);
  Ref<Node> torchRef(torch);
  engine.Destroy(parent);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(torchRef);
  engine.Tick();  // memory is reused from here on; the references stay null
  Node& fresh = engine.CreateNode("fresh");
  EXPECT_FALSE(parentRef);
  EXPECT_TRUE(Ref<Node>(fresh));
  EXPECT_EQ(engine.LiveNodeCount(), 1U);
}

// Nodes live in cells that are handed out in order and reused once freed: references to nodes gone
// stay null after their cells hold other nodes, beyond the first chunk of cells too.
TEST(EngineTest, ReusedCellsKeepTheOldReferencesNull) {
  Engine engine;
  std::vector<Ref<Node>> first;
  for (int i = 0; i < 600; ++i) first.emplace_back(engine.CreateNode("n" + std::to_string(i)));
  // Every second node goes, so the freed cells lie scattered between 300 live ones that must keep
  // their names.
  for (int i = 0; i < 600; i += 2) engine.Destroy(*first[static_cast<std::size_t>(i)]);
  engine.Tick();
  std::vector<Ref<Node>> second;
  // 500 is more than the 300 cells freed, so the new nodes cannot all fit into old cells.
  for (int i = 0; i < 500; ++i) second.emplace_back(engine.CreateNode("m" + std::to_string(i)));
  for (int i = 0; i < 600; ++i) {
    EXPECT_EQ(static_cast<bool>(first[static_cast<std::size_t>(i)]), i % 2 == 1) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(first[static_cast<std::size_t>(i)]->Name(), "n" + std::to_string(i));
    }
  }
  for (int i = 0; i < 500; ++i) EXPECT_EQ(second[static_cast<std::size_t>(i)]->Name(), "m" + std::to_string(i));
  // 300 survivors of the first round and 500 new nodes.
  EXPECT_EQ(engine.LiveNodeCount(), 800U);
}

// Input queued while input is applied belongs to the next tick, however the lists are kept.
TEST(EngineTest, InputQueuedByAHandlerIsAppliedOnTheNextTick) {
  Engine engine;
  std::vector<std::string> applied;
  engine.SetInputHandler([&](const InputEvent& event) {
    const std::string& name = std::get<PressButton>(event).name;
    applied.push_back(name + "@" + std::to_string(engine.TickCount()));
    // Queued while tick 1 is still handing out a and c: b must not follow c in the same tick, nor
    // get lost. The third tick shows that nothing is applied twice.
    if (name == "a") engine.QueueInput(PressButton{"b"});
  });
  engine.QueueInput(PressButton{"a"});
  engine.QueueInput(PressButton{"c"});
  engine.Tick();
  engine.Tick();
  engine.Tick();
  EXPECT_EQ(applied, (std::vector<std::string>{"a@1", "c@1", "b@2"}));
}

// Names are interned once per process: the same name is the same asset on any thread, whatever its
// length (the hash reads eight bytes at a time), and however many names a thread has met.
TEST(AssetTest, ANameIsOneAssetEverywhere) {
  std::vector<std::string> names;
  // With the prefix of eleven characters the names are 12 to 29 characters long, so each has a
  // tail of two to five bytes after its whole groups of eight.
  for (const char* base : {"a", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghabcdefgh", "abcdefghabcdefghx"}) {
    names.emplace_back(std::string("asset-test-") + base);
    names.emplace_back(std::string("asset-test-") + base + "2");  // differs in the last byte only
  }
  for (int i = 0; i < 3000; ++i) names.push_back("asset-test-many-" + std::to_string(i));
  std::vector<std::uint32_t> ids;
  for (const std::string& name : names) ids.push_back(Asset(name).Id());
  // The second lookup comes after all names have been added, so growth in between must not have
  // changed an id or a stored name.
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(Asset(names[i]).Id(), ids[i]) << names[i];
    EXPECT_EQ(Asset(names[i]).Name(), names[i]);
  }
  // Sorting a copy brings equal ids side by side for adjacent_find, while ids keeps the order of
  // the names for the comparison with the other thread.
  std::vector<std::uint32_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two names share an id";
  std::vector<std::uint32_t> elsewhere;
  std::thread other([&] {
    // The thread looks the names up backwards, so ids handed out by counting per thread would not
    // match. Only this thread writes to elsewhere until the join, so no lock is needed.
    for (auto it = names.rbegin(); it != names.rend(); ++it) elsewhere.push_back(Asset(*it).Id());
  });
  other.join();
  std::reverse(elsewhere.begin(), elsewhere.end());
  EXPECT_EQ(elsewhere, ids);
}

// The probe is added to the root before the button exists. Its Awake must wait until the builder
// has returned, so that a behaviour can find its children when it wakes; hence "built" comes first
// in the log.
TEST(EngineTest, TemplatesAwakeOnlyOnceFullyBuilt) {
  Calls calls;
  Engine engine;
  Template tmpl{"tile", [&](Engine& e) -> Node& {
                  Node& root = e.CreateNode("tile");
                  root.Add<Probe>(calls, "tile");
                  calls.log.push_back("built");
                  e.CreateNode("button", &root);
                  return root;
                }};
  Node& parent = engine.CreateNode("board");
  Node& a = engine.Instantiate(tmpl, glm::vec3(2, 0, 3), glm::vec3(0, 90, 0), &parent);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"built", "tile.Awake@0"}));
  EXPECT_EQ(a.Parent(), &parent);
  EXPECT_EQ(a.LocalPosition(), glm::vec3(2, 0, 3));
  ASSERT_NE(a.FindChild("button"), nullptr);
  parent.SetLocalPosition(glm::vec3(10, 0, 0));
  // The parent's 10 plus the local 2: the position is worked out through the parent, also after
  // the parent moves.
  EXPECT_FLOAT_EQ(a.Position().x, 12.0F);
}

// The first copy to wake registers itself and survives scene loads; a later copy finds it and
// destroys its own node.
class Singleton : public Behaviour {
 public:
  void Awake() override {
    if (GetEngine().GetInstance<Singleton>() != nullptr) {
      GetEngine().Destroy(GetNode());
      // Without this return the dying copy would replace the registered instance.
      return;
    }
    GetEngine().SetInstance(this);
    GetEngine().DontDestroyOnLoad(GetNode());
  }
};

// Both scenes build a "state" node, so the load meets a survivor and a duplicate at once. One root
// of that name must remain, and it must be the first.
TEST(EngineTest, AsyncSceneLoadCompletesOnTheNextTickAndKeepsSurvivors) {
  Engine engine;
  int builtMenus = 0;
  engine.RegisterScene("Loader", [](Engine& e) {
    e.CreateNode("state").Add<Singleton>();
    e.CreateNode("loaderBackground");
  });
  engine.RegisterScene("MainMenu", [&](Engine& e) {
    ++builtMenus;
    e.CreateNode("state").Add<Singleton>();  // a second copy destroys itself
    e.CreateNode("menu");
  });
  ASSERT_TRUE(engine.LoadSceneNow("Loader"));
  Singleton* first = engine.GetInstance<Singleton>();
  ASSERT_NE(first, nullptr);

  // The call only asks for the load: until the tick the old scene stays active and the builder has
  // not run.
  auto load = engine.LoadSceneAsync("MainMenu");
  EXPECT_FALSE(load->isDone);
  EXPECT_EQ(engine.ActiveSceneName(), "Loader");
  engine.Tick();
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
  EXPECT_EQ(builtMenus, 1);
  EXPECT_EQ(engine.GetInstance<Singleton>(), first);
  EXPECT_EQ(engine.Find("loaderBackground"), nullptr);
  EXPECT_NE(engine.Find("menu"), nullptr);
  int states = 0;
  for (Node* root : engine.Roots()) states += root->Name() == "state" ? 1 : 0;
  EXPECT_EQ(states, 1);

  // An unknown scene gives a handle that is already done and a line in the log, so code waiting
  // for isDone does not wait forever.
  EXPECT_TRUE(engine.LoadSceneAsync("Nowhere")->isDone);
  EXPECT_TRUE(engine.log.Contains("\"Nowhere\" does not exist"));
}

TEST(EngineTest, InstancesBelongToTheirEngine) {
  Engine outer;
  outer.CreateNode("s").Add<Singleton>();
  {
    // A new engine becomes the current one, with no instances of its own, and leaving the block
    // makes the outer one current again.
    Engine inner;
    EXPECT_EQ(inner.GetInstance<Singleton>(), nullptr);
    EXPECT_EQ(&Engine::Current(), &inner);
  }
  EXPECT_EQ(&Engine::Current(), &outer);
  EXPECT_NE(outer.GetInstance<Singleton>(), nullptr);

  // Replacing an engine with a newer one keeps the newer one current.
  auto older = std::make_unique<Engine>();
  auto newer = std::make_unique<Engine>();
  // The older engine goes first, out of the usual nesting order. The current engine must stay the
  // newer one, and once that goes too it must be the outer one, not the one already gone.
  older.reset();
  EXPECT_EQ(&Engine::Current(), newer.get());
  newer.reset();
  EXPECT_EQ(&Engine::Current(), &outer);
}

TEST(EngineTest, EventsRaiseInSubscriptionOrderAndSurviveUnsubscribingMidRaise) {
  struct Args {
    int value;
  };
  Event<Args> changed;
  std::vector<std::string> seen;
  // Declared before the first handler, which captures it by reference, and filled in before the
  // raise, when the handler reads it.
  Event<Args>::Token second = 0;
  changed.Subscribe([&](const Behaviour*, const Args& a) {
    seen.push_back("first" + std::to_string(a.value));
    changed.Unsubscribe(second);
    // Added in the middle of a raise, this handler must wait for the next one, while the one just
    // removed must not run any more. So seen holds only "first1", and the two subscribers left are
    // the first and the late one.
    changed.Subscribe([&](const Behaviour*, const Args&) { seen.push_back("late"); });
  });
  second = changed.Subscribe([&](const Behaviour*, const Args&) { seen.push_back("second"); });
  changed.Raise(nullptr, {1});
  EXPECT_EQ(seen, std::vector<std::string>{"first1"});
  EXPECT_EQ(changed.SubscriberCount(), 2U);
}

TEST(EngineTest, RaycastFindsTheNearestEnabledBoxOfAnActiveObject) {
  Engine engine;
  Node& near = engine.CreateNode("NearWall");
  near.SetPosition(glm::vec3(0, 0, 2));
  near.AddCollider(glm::vec3(0), glm::vec3(2, 2, 0.2F));
  Node& far = engine.CreateNode("FarWall");
  far.SetPosition(glm::vec3(0, 0, 5));
  far.SetLocalEuler(glm::vec3(0, 90, 0));  // turned: thin along x, wide along z
  far.AddCollider(glm::vec3(0), glm::vec3(0.2F, 2, 2));
  const glm::vec3 eye(0, 0, 0);
  const glm::vec3 ahead(0, 0, 1);
  EXPECT_EQ(engine.Raycast(eye, ahead).node, &near);
  // The box is 0.2 thick around z = 2, so its near face lies at 2 - 0.1 = 1.9.
  EXPECT_NEAR(engine.Raycast(eye, ahead).t, 1.9F, 1e-4);
  const std::uint64_t version = engine.ColliderVersion();
  near.GetCollider()->enabled = false;
  // enabled is a plain field, so the change is announced by hand, which must raise the version.
  engine.TouchColliders();
  EXPECT_GT(engine.ColliderVersion(), version);
  EXPECT_EQ(engine.Raycast(eye, ahead).node, &far);
  far.SetActive(false);
  EXPECT_EQ(engine.Raycast(eye, ahead).node, nullptr);
  EXPECT_EQ(engine.Raycast(eye, -ahead).node, nullptr);  // behind the origin
  engine.Destroy(far);
  EXPECT_EQ(engine.Raycast(eye, ahead).node, nullptr);
}

TEST(EngineTest, ButtonsIgnorePressesWhenHiddenOrNotInteractable) {
  Engine engine;
  Node& node = engine.CreateNode("skipButton");
  UiElement& button = node.AddUi(UiKind::Button);
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  // Press tells whether the click was taken; the two refused presses must not reach onClick, so
  // the count stays at 1.
  EXPECT_TRUE(button.Press());
  button.interactable = false;
  EXPECT_FALSE(button.Press());
  button.interactable = true;
  node.SetActive(false);
  EXPECT_FALSE(button.Press());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace cw
