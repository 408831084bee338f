/*
 * Keeps a scene tree consistent as its nodes are shown, hidden, moved and fitted with parts.
 * Changes of activity run down the tree through RefreshActive, while world positions are built up
 * from the ancestors' local transforms on demand. The engine owns the shared machinery: sibling
 * links, routines, update registration and the UI pool are reached through it. Code that changes a
 * transform also raises transformVersion_, which WorldVersion sums as a key for cached world data.
 */
#include "platform/Node.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace cw {

void Animator::SetTrigger(std::string_view name) {
  if (name.empty()) return;
  firedTriggers.emplace_back(name);
}

void Animator::SetFlag(std::string_view name, bool value) {
  if (name.empty()) return;
  // One entry is kept per name, so setting a flag again overwrites it; triggers instead pile up
  // and are counted.
  for (auto& [n, v] : flags) {
    if (n == name) {
      v = value;
      return;
    }
  }
  flags.emplace_back(std::string(name), value);
}

bool Animator::GetFlag(std::string_view name) const {
  for (const auto& [n, v] : flags) {
    if (n == name) return v;
  }
  return false;
}

int Animator::TriggerCount(std::string_view name) const {
  return static_cast<int>(std::count(firedTriggers.begin(), firedTriggers.end(), name));
}

Engine& Behaviour::GetEngine() const { return GetNode().GetEngine(); }
RoutineHandle Behaviour::StartRoutine(Routine routine) { return GetNode().StartRoutine(std::move(routine)); }
void Behaviour::StopAllRoutines() { GetNode().StopAllRoutines(); }

void Behaviour::WantUpdates() {
  // Both WantUpdates variants share this flag, so the first call decides the kind of registration
  // and later calls of either kind do nothing.
  if (updateRegistered_) return;
  updateRegistered_ = true;
  GetEngine().RegisterUpdate(*this, true);
}

void Behaviour::WantUpdatesWhenDrawn() {
  if (updateRegistered_) return;
  updateRegistered_ = true;
  GetEngine().RegisterUpdate(*this, false);
}

Node::Node(Engine& engine, NodeSlot& slot, std::string_view name) : engine_(&engine), slot_(&slot), name_(name) {}

Node::~Node() = default;

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive(parent_ == nullptr || parent_->activeInHierarchy_);
}

void Node::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged result ends the descent, since the children's input is unchanged too. Showing a
  // panel under a hidden parent gives false again and touches nothing below.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (!now) {
    // A hidden object's routines end, as a panel hidden mid-fade stops its fade.
    engine_->Routines().StopOwnedBy(*this);
  } else {
    AwakeBehaviours();
  }
  // Runs after this node's own behaviours were handled, so a parent's come before its children's.
  for (Node* child : Children()) child->RefreshActive(now);
}

void Node::AwakeBehaviours() {
  ForEachBehaviour([this](Behaviour& b) { engine_->AwakeIfActive(b); });
}

void Node::SetParent(Node* parent, bool keepWorldPosition) {
  if (parent == parent_ || parent == this) return;
  // Read before detaching, while the old ancestors still define the world position. Only position
  // is kept: rotation and scale stay local and follow the new parent.
  const glm::vec3 world = keepWorldPosition ? Position() : glm::vec3(0.0F);
  engine_->DetachFromParent(*this);
  engine_->AttachTo(*this, parent);
  ++transformVersion_;  // a new chain of ancestors
  if (keepWorldPosition) SetPosition(world);
  RefreshActive(parent == nullptr || parent->activeInHierarchy_);
}

void Node::SetAsLastSibling() {
  Node* parent = parent_;
  engine_->DetachFromParent(*this);
  engine_->AttachTo(*this, parent);
}

Node* Node::FindChild(std::string_view name) const {
  for (Node* child : Children()) {
    if (child->name_ == name) return child;
  }
  return nullptr;
}

Node* Node::FindInSubtree(std::string_view name) {
  if (name_ == name) return this;
  for (Node* child : Children()) {
    if (Node* found = child->FindInSubtree(name)) return found;
  }
  return nullptr;
}

namespace {
// The rightmost factor acts first on a point: scale, roll, pitch, yaw, then translation. With
// scale 2, yaw 90 and position (5,0,0), the point (0,0,1) becomes (0,0,2), then (2,0,0), then
// (7,0,0).
glm::mat4 LocalMatrix(const Transform& t) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), t.position);
  m = glm::rotate(m, glm::radians(t.euler.y), glm::vec3(0, 1, 0));
  m = glm::rotate(m, glm::radians(t.euler.x), glm::vec3(1, 0, 0));
  m = glm::rotate(m, glm::radians(t.euler.z), glm::vec3(0, 0, 1));
  return glm::scale(m, t.scale);
}

}  // namespace

static glm::mat4 ComposeWorld(const Node* node) {
  // Parent links lead upwards but the product must start at the root, so the chain is collected
  // and walked backwards. A null node gives the identity.
  glm::mat4 m(1.0F);
  std::vector<const Node*> chain;
  for (const Node* n = node; n != nullptr; n = n->Parent()) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = m * LocalMatrix((*it)->Local());
  return m;
}

glm::mat4 Node::WorldMatrix() const { return ComposeWorld(this); }

std::uint64_t Node::WorldVersion() const {
  std::uint64_t version = 0;
  for (const Node* n = this; n != nullptr; n = n->parent_) version += n->transformVersion_;
  return version;
}

glm::vec3 Node::PositionUnderParent() const {
  return glm::vec3(ComposeWorld(parent_) * glm::vec4(local_.position, 1.0F));
}

void Node::SetPositionUnderParent(glm::vec3 world) {
  // Undoes the ancestors' transform: under an unrotated root at (10,0,0) with scale 2, world
  // (14,0,0) is stored as (2,0,0). The version is raised by the caller, SetPosition.
  local_.position = glm::vec3(glm::inverse(ComposeWorld(parent_)) * glm::vec4(world, 1.0F));
}

Renderer& Node::AddRenderer(Asset mesh, Asset material) {
  // Replaces an earlier renderer in place, resetting its enabled flag and texture offset.
  renderer_.emplace();
  renderer_->mesh = mesh;
  renderer_->material = material;
  return *renderer_;
}

Animator& Node::AddAnimator() {
  animator_ = std::make_unique<Animator>();
  return *animator_;
}

Effect& Node::AddEffect(Asset kind) {
  effect_ = std::make_unique<Effect>();
  effect_->kind = kind;
  return *effect_;
}

AudioSource& Node::AddAudioSource(Asset clip, bool loop) {
  audio_ = std::make_unique<AudioSource>();
  audio_->clip = clip;
  audio_->loop = loop;
  return *audio_;
}

BoxCollider& Node::AddCollider(glm::vec3 center, glm::vec3 size, bool enabled) {
  collider_.emplace();
  // A new BoxCollider starts out enabled, so the flag is cleared first and EnableCollider meets it
  // switched off.
  collider_->enabled = false;
  if (enabled) engine_->EnableCollider(*this);
  collider_->center = center;
  collider_->size = size;
  return *collider_;
}

void UiDeleter::operator()(UiElement* ui) const { pool->Release(ui); }

UiElement& Node::AddUi(UiKind kind) {
  // The pool's own smart pointer gives up the element, which is wrapped again with a deleter the
  // header can name while UiElement is incomplete. Both return it to the same pool.
  ui_ = UiPtr(engine_->uiPool_.Make().release(), UiDeleter{&engine_->uiPool_});
  ui_->owner_ = this;
  ui_->kind = kind;
  return *ui_;
}

RoutineHandle Node::StartRoutine(Routine routine) { return engine_->Routines().Start(*this, std::move(routine)); }

void Node::StopAllRoutines() { engine_->Routines().StopOwnedBy(*this); }

}  // namespace cw
