/*
 * Answers what a player could press or see now by walking the engine's node trees afresh on each
 * call. The three queries share one depth-first walk, which leaves out an inactive node with its
 * whole subtree; they differ in what they test and keep at each node.
 */
#include "platform/UiQuery.h"

#include <algorithm>

namespace cw {

namespace {

bool Pressable(const Node& node) {
  const UiElement* ui = node.GetUi();
  return ui != nullptr && !ui->worldSpace && (ui->kind == UiKind::Button || ui->kind == UiKind::Toggle) &&
         ui->interactable && node.ActiveInHierarchy();
}

// Paint order: roots in order, each parent before its children, siblings in order.
template <typename F>
void ForEachShown(Node& node, F&& fn) {
  if (!node.ActiveSelf()) return;
  fn(node);
  for (Node* child : node.Children()) ForEachShown(*child, fn);
}

template <typename F>
void ForEachShown(Engine& engine, F&& fn) {
  for (Node* root : engine.Roots()) ForEachShown(*root, fn);
}

}  // namespace

UiElement* FindPressable(Engine& engine, std::string_view name) {
  UiElement* found = nullptr;
  ForEachShown(engine, [&](Node& node) {
    // A later match overwrites an earlier one, so the walk has to run to its end for the topmost
    // element to win.
    if (node.Name() == name && Pressable(node)) found = node.GetUi();
  });
  return found;
}

std::vector<std::string> PressableNames(Engine& engine) {
  std::vector<std::string> names;
  ForEachShown(engine, [&](Node& node) {
    if (Pressable(node) && std::find(names.begin(), names.end(), node.Name()) == names.end()) {
      names.push_back(node.Name());
    }
  });
  return names;
}

std::vector<std::string> ShownPanelNames(Engine& engine) {
  std::vector<std::string> names;
  ForEachShown(engine, [&](Node& node) {
    const UiElement* ui = node.GetUi();
    // Unlike PressableNames, repeats are kept: two shown panels with one name give two entries.
    if (ui == nullptr || ui->kind != UiKind::Panel || node.FindChild("Frame") == nullptr) return;
    names.push_back(node.Name());
  });
  return names;
}

}  // namespace cw
