#pragma once

#include "platform/Engine.h"

namespace cw {

// Lines the shown entries of a strip up from its left edge, one slot each, in
// layout order. Entries come and go from many rules, and the strip's own width
// already follows their count, so their places are refreshed every frame.
class InventoryStripLayout final : public Behaviour {
 public:
  void Awake() override { WantUpdatesWhenDrawn(); }  // places are for the eye alone
  void OnEnable() override { Arrange(); }
  void Update() override { Arrange(); }
  void Arrange();

  float padding = 10.0F;  // before the first slot, reference pixels
  float slot = 60.0F;     // one entry's width
};

}  // namespace cw
