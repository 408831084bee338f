/*
 * Builds the full-screen picture panel of the house video and puts a small corridor scene, two
 * texts, a countdown and a close button on it. The nodes needed later are handed to the
 * ADsManager: the actors in clipActors, then the countdown, the close button and the panel.
 * Nothing is animated here, and the actors all start at the stage's centre.
 */
#include "scenes/VideoLayout.h"

#include "online/ADsManager.h"
#include "scenes/UiBuild.h"

namespace cw {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

void BuildVideoPanel(Engine& e, ADsManager& ads) {
  Node& panel = Paint(Fill(Element(e, nullptr, "VideoPanel", UiKind::Picture, false)), nullptr, Color{4, 3, 8, 255});
  // The corridor: a lit floor between two dark walls, the length of the screen.
  Node& stage = Paint(Place(Element(e, &panel, "Stage", UiKind::Panel), kCentre, kCentre, glm::vec2(0.0F, -20.0F),
                            glm::vec2(1000.0F, 340.0F)),
                      nullptr, kClear);
  Paint(Place(Element(e, &stage, "Wall", UiKind::Picture), kTop, kTop, glm::vec2(0.0F), glm::vec2(1000.0F, 60.0F)),
        "ui_button", Color{40, 34, 52, 255});
  // The stage is 340 high, so the lower wall covers -170 to -110 from its centre. The floor, 200
  // high and 20 below the centre, reaches -120 and so runs 10 units under that wall.
  Paint(Place(Element(e, &stage, "Floor", UiKind::Picture), kCentre, kCentre, glm::vec2(0.0F, -20.0F),
              glm::vec2(1000.0F, 200.0F)),
        nullptr, Color{58, 46, 34, 255});
  Paint(Place(Element(e, &stage, "WallBelow", UiKind::Picture), kBottom, kBottom, glm::vec2(0.0F),
              glm::vec2(1000.0F, 60.0F)),
        "ui_button", Color{40, 34, 52, 255});
  const struct {
    const char* name;
    const char* sprite;
    float side;
  } actors[] = {{"Hero", "icon_torch", 96.0F}, {"Ghost", "icon_ghost", 120.0F}, {"Treasure", "icon_treasure", 72.0F}};
  for (const auto& a : actors) {
    // Order counts, as the list holds no names: hero, ghost and treasure take the first three
    // places and the six coins follow. Entries are appended to what is there, so a second build
    // would add a second set.
    ads.clipActors.emplace_back(
        Paint(Place(Element(e, &stage, a.name, UiKind::Picture), kCentre, kCentre, glm::vec2(0.0F), glm::vec2(a.side)),
              a.sprite));
  }
  for (int i = 0; i < 6; ++i) {
    ads.clipActors.emplace_back(Paint(Place(Element(e, &stage, "Coin" + std::to_string(i + 1), UiKind::Picture),
                                            kCentre, kCentre, glm::vec2(0.0F), glm::vec2(44.0F)),
                                      "icon_coins"));
  }
  Place(FixedText(e, panel, "Title", TextStyle{44.0F, true, 0.5F, Color{255, 214, 110, 255}}, "video_house_title"),
        kTop, kTop, glm::vec2(0.0F, -40.0F), glm::vec2(760.0F, 70.0F));
  Place(FixedText(e, panel, "Tagline", kBodyStyle, "video_house_tagline"), kBottom, kBottom, glm::vec2(0.0F, 110.0F),
        glm::vec2(900.0F, 50.0F));
  // The way out, top right, and the seconds left under it.
  ads.videoCountdownText = Place(Text(e, panel, "VideoCountdown", TextStyle{36.0F, false, 0.6F}), kTopRight, kTopRight,
                                 glm::vec2(-64.0F, -92.0F), glm::vec2(80.0F, 56.0F));
  Node& close = LabelledButton(e, panel, "VideoCloseButton", "button_close", kTopRight, glm::vec2(-24.0F, -24.0F),
                               glm::vec2(160.0F, 56.0F));
  // The click holds a Ref instead of a plain reference, so a click after the manager is gone finds
  // null and does nothing.
  close.GetUi()->onClick = [ref = Ref<ADsManager>(ads)] {
    if (ADsManager* a = ref.Get()) a->CloseVideo();
  };
  ads.videoCloseButton = close;
  ads.videoPanel = panel;
}

}  // namespace cw
