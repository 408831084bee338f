/*
 * Builds the panels that end a run and wires them to their behaviours. All cards hang on one
 * full-screen layer, which the resurrect offer and the end screen also receive as their dimming
 * node. Each builder creates nodes, stores them in the manager's fields and binds the buttons; the
 * scene controller gets the two cards it has to open, while the nickname card goes to the login
 * service. Build order matters twice: later siblings paint over earlier ones, and the leaderboard
 * rows copy an indicator that must already exist. Several nodes share one place on purpose, so the
 * managers must show only one of them at a time.
 */
#include "scenes/EndScreenLayout.h"

#include "menus/AnotherLifeManager.h"
#include "menus/EndScreenManager.h"
#include "online/LeaderboardLogin.h"
#include "online/LeaderboardManager.h"
#include "platform/Ui.h"
#include "scenes/UiBuild.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

constexpr Color kGold{255, 214, 110, 255};
constexpr Color kVictoryBanner{196, 148, 48, 255};
constexpr Color kDefeatBanner{150, 44, 40, 255};
constexpr TextStyle kHeadline{40.0F, false, 0.55F};
constexpr TextStyle kLine{28.0F, false, 0.6F};
constexpr TextStyle kSmall{20.0F, true, 0.65F, kDim};
constexpr TextStyle kBigNumber{64.0F, false, 0.5F, kGold};

// A button whose press reaches a behaviour that may be gone by then.
template <class T>
void OnClick(Node& button, T& target, void (T::*handler)()) {
  // Assigning replaces any handler the button had. The Ref is captured by value, so the lambda
  // stays valid after this call returns, and a press on a vanished target is ignored.
  button.GetUi()->onClick = [ref = Ref<T>(target), handler] {
    if (T* t = ref.Get()) (t->*handler)();
  };
}

void BuildLevelUpCard(Engine& e, EndScreenManager& end, Node& layer) {
  Node& card = Card(e, layer, "LevelUpPanel", glm::vec2(460.0F, 360.0F));
  Place(FixedText(e, card, "Title", kTitleStyle, "levelUpPanel_title"), kTop, kTop, glm::vec2(0.0F, -16.0F),
        glm::vec2(412.0F, 48.0F));
  // Shares its centre with the level number: 70 + 128 / 2 and 96 + 76 / 2 both give 134 below the
  // card's top.
  Paint(Place(Element(e, &card, "Ring", UiKind::Picture), kTop, kTop, glm::vec2(0.0F, -70.0F), glm::vec2(128.0F)),
        "icon_turn");
  end.levelUpText =
      Place(Text(e, card, "LevelText", kBigNumber), kTop, kTop, glm::vec2(0.0F, -96.0F), glm::vec2(110.0F, 76.0F));
  // The icon spans x -80 to -32 and the left-aligned amount begins at -30, so the pair reads as
  // one line whatever the number's length.
  end.rewardIcon = Paint(
      Place(Element(e, &card, "RewardIcon", UiKind::Picture), kTop, kTop, glm::vec2(-56.0F, -210.0F), glm::vec2(48.0F)),
      "icon_coins");
  end.rewardText = Place(Text(e, card, "RewardText", TextStyle{32.0F, false, 0.6F, kGold, UiElement::Align::Left}),
                         kTop, kTop, glm::vec2(40.0F, -210.0F), glm::vec2(140.0F, 48.0F));
  OnClick(LabelledButton(e, card, "CloseLevelUpButton", "button_close", kBottom, glm::vec2(0.0F, 16.0F),
                         glm::vec2(220.0F, 60.0F)),
          end, &EndScreenManager::CloseLevelUpPanel);
  // The card is a child of the end screen's card, but it is the same EndScreenManager that opens
  // and closes it.
  end.levelUpPanel = card;
}

// The rows of the leaderboard around the player: rank, name, score.
void BuildLeaderboardRows(Engine& e, Node& board, EndScreenManager& end) {
  // The list behaviour lives on the board node itself, so it goes away with the board.
  LeaderboardManager& list = board.Add<LeaderboardManager>();
  // Copied at this moment, so the end screen must have made its indicator before calling this
  // function.
  list.activityIndicator = end.activityIndicator;
  constexpr int kRows = 5;
  // Five rows of 22 below a top margin of 5 end at 115, which just fits the board's height of 120.
  // More rows or taller ones need a taller board.
  constexpr float kRowHeight = 22.0F;
  constexpr TextStyle kRank{18.0F, false, 0.6F, kGold, UiElement::Align::Right};
  constexpr TextStyle kName{18.0F, false, 0.6F, kLight, UiElement::Align::Left};
  constexpr TextStyle kScore{18.0F, false, 0.6F, kLight, UiElement::Align::Right};
  for (int i = 0; i < kRows; ++i) {
    Node& row =
        Paint(Place(Element(e, &board, "LeaderboardRow" + std::to_string(i + 1), UiKind::Panel, false), kTop, kTop,
                    glm::vec2(0.0F, -5.0F - kRowHeight * static_cast<float>(i)), glm::vec2(548.0F, kRowHeight)),
              nullptr, kClear);
    // Columns in the 548 wide row: rank 0 to 60, name 80 to 410, score 418 to 538. Widening the
    // name by more than 8 would run it into the score.
    LeaderboardEntry entry;
    entry.row = row;
    entry.rankText = Place(Text(e, row, "Rank", kRank), kLeft, kLeft, glm::vec2(0.0F), glm::vec2(60.0F, kRowHeight));
    entry.nameText =
        Place(Text(e, row, "Name", kName), kLeft, kLeft, glm::vec2(80.0F, 0.0F), glm::vec2(330.0F, kRowHeight));
    entry.scoreText =
        Place(Text(e, row, "Score", kScore), kRight, kRight, glm::vec2(-10.0F, 0.0F), glm::vec2(120.0F, kRowHeight));
    // Pushed in the order the rows are stacked, so entry 0 is the top row.
    list.leaderboardEntry.push_back(entry);
  }
}

// Asked for once, the first time a leaderboard is to be shown without a name.
void BuildNickPanel(Engine& e, Node& layer) {
  // May be null. The card is built either way, but its fields and button handlers are only
  // connected when the service exists.
  LeaderboardLogin* login = LeaderboardLogin::Instance();
  Node& card = Card(e, layer, "ChangeNickPanel", glm::vec2(560.0F, 360.0F));
  Place(FixedText(e, card, "Title", kTitleStyle, "changeNickPanel_title"), kTop, kTop, glm::vec2(0.0F, -16.0F),
        glm::vec2(512.0F, 48.0F));
  Place(FixedText(e, card, "Body", kBodyStyle, "changeNickPanel_body"), kTop, kTop, glm::vec2(0.0F, -66.0F),
        glm::vec2(512.0F, 40.0F));
  Node& field = Paint(Place(Element(e, &card, "NickField", UiKind::TextField), kTop, kTop, glm::vec2(0.0F, -120.0F),
                            glm::vec2(420.0F, 60.0F)),
                      "ui_button", Color{60, 64, 80, 255});
  // Set directly on the element because the field is made with Element and Paint, which take no
  // text style here.
  field.GetUi()->fontSize = 28.0F;
  field.GetUi()->minFontScale = 0.5F;
  Node& error = Place(Text(e, card, "NickError", TextStyle{20.0F, true, 0.6F, Color{255, 120, 100, 255}}), kTop, kTop,
                      glm::vec2(0.0F, -186.0F), glm::vec2(512.0F, 52.0F));
  // Hidden from the start; the space under the field stays reserved for it, so nothing moves when
  // it appears.
  error.SetActive(false);
  // Anchored to the card's top centre but held by its own right corner, so it spans x 198 to 250,
  // at the right end of the field. Both are centred 150 below the top.
  Node& mark = Paint(Place(Element(e, &card, "NickDone", UiKind::Picture, false), kTop, kTopRight,
                           glm::vec2(250.0F, -124.0F), glm::vec2(52.0F)),
                     "icon_check");
  Node& ok =
      LabelledButton(e, card, "NickOkButton", "Ok", kBottomLeft, glm::vec2(36.0F, 20.0F), glm::vec2(220.0F, 64.0F));
  Node& close = LabelledButton(e, card, "NickCloseButton", "button_close", kBottomRight, glm::vec2(-36.0F, 20.0F),
                               glm::vec2(220.0F, 64.0F));
  SetButtonFace(ok, ButtonFace::Bright);
  if (login == nullptr) return;  // no online services in this world: the panel never opens
  login->changeNickPanel = card;
  login->nickField = field;
  login->nickErrorText = error;
  login->done = mark;
  // Read after Paint has set the sprite. Both states take the same one, so a change between them
  // leaves the field's picture as it is.
  login->normalField = field.GetUi()->sprite;
  login->errorField = field.GetUi()->sprite;
  // One Ref is copied into both handlers, so a press after the service has gone is harmless to
  // them and does nothing.
  const Ref<LeaderboardLogin> ref(*login);
  ok.GetUi()->onClick = [ref] {
    if (LeaderboardLogin* l = ref.Get()) l->RegisterNickName();
  };
  close.GetUi()->onClick = [ref] {
    if (LeaderboardLogin* l = ref.Get()) l->CloseButton();
  };
}

void BuildEndScreen(Engine& e, SceneController& scene, Node& layer) {
  Node& card = Card(e, layer, "EndScreenPanel", glm::vec2(640.0F, 640.0F));
  // The behaviour sits on the card it runs. The reference is used throughout this function and
  // passed on to the row and level-up builders.
  EndScreenManager& end = card.Add<EndScreenManager>();
  end.dimming = layer;

  // The banner under the headline: gold for a win, red for a defeat.
  auto banner = [&](const char* name, Color colour) -> Node& {
    // Both banners get the same place, centred 52 below the top like the headline. The headline is
    // made after them and so paints over whichever is shown.
    return Paint(Place(Element(e, &card, name, UiKind::Picture, false), kTop, kTop, glm::vec2(0.0F, -14.0F),
                       glm::vec2(440.0F, 76.0F)),
                 "ui_button", colour);
  };
  end.titleWhenWinPanel = banner("VictoryTitle", kVictoryBanner);
  end.titleWhenLosePanel = banner("DefeatTitle", kDefeatBanner);
  end.endscreenText =
      Place(Text(e, card, "Headline", kHeadline), kTop, kTop, glm::vec2(0.0F, -20.0F), glm::vec2(400.0F, 64.0F));

  // Three sockets; the middle one a little larger and higher.
  Node& row = Paint(Place(Element(e, &card, "Stars", UiKind::Picture), kTop, kTop, glm::vec2(0.0F, -100.0F),
                          glm::vec2(360.0F, 120.0F)),
                    nullptr, kClear);
  end.stars = row;
  // Each line holds the socket's place and the addresses of the manager's fields to fill, so one
  // loop serves all three. The side sockets reach x = 164 of the row's half width of 180, and a
  // gap of 16 separates them from the middle one.
  const struct {
    const char* name;
    float x, y, side;
    Ref<Node>* star;
    Ref<Node>* skull;
  } slots[] = {{"Slot1", -118.0F, -14.0F, 92.0F, &end.star1, nullptr},
               {"Slot2", 0.0F, 0.0F, 112.0F, &end.star2, &end.skull2},
               {"Slot3", 118.0F, -14.0F, 92.0F, &end.star3, &end.skull3}};
  for (const auto& s : slots) {
    Node& socket =
        Paint(Place(Element(e, &row, s.name, UiKind::Picture), kTop, kTop, glm::vec2(s.x, s.y), glm::vec2(s.side)),
              "icon_star_slot");
    *s.star = Paint(Fill(Element(e, &socket, "Star", UiKind::Picture, false)), "icon_star");
    // The first slot has no skull, so its pointer is null and must not be written through.
    if (s.skull != nullptr) {
      *s.skull = Paint(Fill(Element(e, &socket, "Skull", UiKind::Picture, false), glm::vec2(10.0F)), "icon_skull");
    }
  }

  end.scoreText =
      Place(Text(e, card, "ScoreText", kLine), kTop, kTop, glm::vec2(0.0F, -232.0F), glm::vec2(560.0F, 40.0F));
  // The coins line: the picture left of the amount; "+N" floats beside it as it is counted on.
  end.coinsRewardImage = Paint(
      Place(Element(e, &card, "CoinsImage", UiKind::Picture), kTop, kTop, glm::vec2(-70.0F, -278.0F), glm::vec2(48.0F)),
      "icon_coins");
  // Starts at x = -40, just right of the picture's edge at -46, and ends at 120, where the box of
  // the added amount begins.
  end.coinsRewardText = Place(Text(e, card, "CoinsText", TextStyle{32.0F, false, 0.6F, kGold, UiElement::Align::Left}),
                              kTop, kTop, glm::vec2(40.0F, -278.0F), glm::vec2(160.0F, 48.0F));
  end.addCoins = Place(Text(e, card, "AddCoins", TextStyle{26.0F, false, 0.6F, kLight, UiElement::Align::Left}), kTop,
                       kTop, glm::vec2(170.0F, -270.0F), glm::vec2(100.0F, 36.0F));
  // Kept as a node of its own, so it can come and go without shifting the total.
  end.addCoins->SetActive(false);
  end.experienceRewardPanelOnWin =
      Place(Text(e, card, "ExperienceText", kLine), kTop, kTop, glm::vec2(0.0F, -334.0F), glm::vec2(560.0F, 40.0F));
  // Same place as the winning line above. It starts hidden, so only one of the two is visible at
  // first.
  end.experienceRewardPanelOnLose = Place(Text(e, card, "TutorialExperienceText", kLine), kTop, kTop,
                                          glm::vec2(0.0F, -334.0F), glm::vec2(560.0F, 40.0F));
  end.experienceRewardPanelOnLose->SetActive(false);

  // The leaderboard's place: its state line now, the tutorial's message in the tutorial.
  // It ends clear of the video offer's line above the buttons.
  Node& board = Paint(Place(Element(e, &card, "LeaderboardPanel", UiKind::Panel), kTop, kTop, glm::vec2(0.0F, -378.0F),
                            glm::vec2(576.0F, 120.0F)),
                      nullptr, kShade);
  // The board ends 378 + 120 = 498 below the card's top. The video line's upper edge is 122 above
  // the bottom of the 640 high card, or 518 below the top, which leaves 20 free.
  end.leaderboardPanel = board;
  end.leaderboardStateText =
      Place(Text(e, board, "LeaderboardState", kSmall), kCentre, kCentre, glm::vec2(0.0F), glm::vec2(540.0F, 100.0F));
  // Both this text and the next cover the middle of the board, where the rows also lie, so they
  // stay hidden until a manager needs one.
  end.leaderboardStateText->SetActive(false);
  end.leaderboardText = Place(Text(e, board, "LeaderboardText", kBodyStyle), kCentre, kCentre, glm::vec2(0.0F),
                              glm::vec2(548.0F, 116.0F));
  end.leaderboardText->SetActive(false);
  end.activityIndicator = Paint(Place(Element(e, &board, "ActivityIndicator", UiKind::Picture, false), kCentre, kCentre,
                                      glm::vec2(0.0F), glm::vec2(56.0F)),
                                "icon_turn");
  // Must follow the indicator's creation, because the rows' behaviour copies that reference.
  BuildLeaderboardRows(e, board, end);

  // Buttons: the video offer with a menu button beside it, or a lone menu button, or Next in the tutorial.
  Node& video = LabelledButton(e, card, "WatchVideoButton", "button_watch_video", kBottomLeft, glm::vec2(40.0F, 22.0F),
                               glm::vec2(300.0F, 66.0F));
  OnClick(video, end, &EndScreenManager::WatchRewardedVideoButton);
  end.watchRewardedVideoButton = video;
  // The coins the video pays, inside the button's right end (inked as its caption is), the caption left of it.
  end.coinsForRewardText = Place(Text(e, video, "VideoCoins", TextStyle{18.0F, false, 0.6F, kGold}), kRight, kRight,
                                 glm::vec2(-12.0F, 0.0F), glm::vec2(56.0F, 26.0F));
  // The caption is looked up by its node name. If no child has that name, the button simply keeps
  // its layout.
  if (Node* caption = video.FindChild("Label")) {
    Place(*caption, kLeft, kLeft, glm::vec2(12.0F, 0.0F), glm::vec2(216.0F, 56.0F));
  }
  SetButtonFace(video, ButtonFace::Bright);
  end.watchRewardForMoreGoldText = Place(FixedText(e, card, "WatchForGold", kSmall, "end_watch_for_more_gold"),
                                         kBottomLeft, kBottomLeft, glm::vec2(40.0F, 92.0F), glm::vec2(300.0F, 30.0F));
  // Spans x 380 to 600 of the card, while the video button ends at 340. The pair therefore fits
  // side by side with equal margins of 40.
  Node& menuBeside = LabelledButton(e, card, "MenuBesideVideoButton", "button_menu", kBottomRight,
                                    glm::vec2(-40.0F, 22.0F), glm::vec2(220.0F, 66.0F));
  OnClick(menuBeside, end, &EndScreenManager::MenuWhenWinButton);
  end.menuWhenWinButton = menuBeside;
  Node& menuAlone = LabelledButton(e, card, "MenuButton", "button_menu", kBottom, glm::vec2(0.0F, 22.0F),
                                   glm::vec2(260.0F, 66.0F), false);
  // Both menu buttons run the same handler, so a change to it affects the two layouts alike.
  OnClick(menuAlone, end, &EndScreenManager::MenuWhenWinButton);
  end.menuWhenLoseButton = menuAlone;
  // Occupies exactly the place of the lone menu button, so at most one of them may be shown.
  Node& next = LabelledButton(e, card, "NextButton", "button_next", kBottom, glm::vec2(0.0F, 22.0F),
                              glm::vec2(260.0F, 66.0F), false);
  OnClick(next, end, &EndScreenManager::NextButton);
  end.nextButton = next;
  end.loadLevelActivityIndicator = Paint(Place(Element(e, &card, "LoadingIndicator", UiKind::Picture, false),
                                               kBottomRight, kBottomRight, glm::vec2(-8.0F, 96.0F), glm::vec2(44.0F)),
                                         "icon_turn");

  // The controller keeps the card, not the manager, which it can reach as a behaviour on that
  // card.
  scene.EndScreenPanel = card;
  // On the card itself, so it stays over it.
  BuildLevelUpCard(e, end, card);
}

void BuildResurrectOffer(Engine& e, SceneController& scene, Node& layer) {
  Node& card = Card(e, layer, "AnotherLifePanel", glm::vec2(560.0F, 420.0F));
  AnotherLifeManager& offer = card.Add<AnotherLifeManager>();
  // The offer and the end screen share this one layer, so a change either makes to it is seen
  // behind the other too.
  offer.dimming = layer;
  offer.sec = 5;
  Place(FixedText(e, card, "Title", kTitleStyle, "another_life_title"), kTop, kTop, glm::vec2(0.0F, -16.0F),
        glm::vec2(512.0F, 48.0F));
  // Until the rewarded video arrives the offer can only say what comes next.
  Place(FixedText(e, card, "Body", kBodyStyle, "another_life_no_video"), kTop, kTop, glm::vec2(0.0F, -70.0F),
        glm::vec2(512.0F, 84.0F));
  Paint(Place(Element(e, &card, "Ring", UiKind::Picture), kTop, kTop, glm::vec2(0.0F, -160.0F), glm::vec2(120.0F)),
        "icon_turn");
  // Centred in the ring: 160 + 120 / 2 and 182 + 76 / 2 both give 220 below the top.
  offer.timer =
      Place(Text(e, card, "Timer", kBigNumber), kTop, kTop, glm::vec2(0.0F, -182.0F), glm::vec2(100.0F, 76.0F));
  Node& watch = LabelledButton(e, card, "WatchVideo", "button_watch_video", kBottomLeft, glm::vec2(36.0F, 20.0F),
                               glm::vec2(260.0F, 64.0F), false);
  OnClick(watch, offer, &AnotherLifeManager::WatchVideo);
  offer.watchVideoButton = watch;
  OnClick(
      LabelledButton(e, card, "CloseButton", "button_close", kBottom, glm::vec2(0.0F, 20.0F), glm::vec2(220.0F, 64.0F)),
      offer, &AnotherLifeManager::CloseButton);
  scene.AnotherLifePanel = card;
}

}  // namespace

void BuildEndOfRunPanels(Engine& engine, SceneController& scene, Node& screen) {
  // Black and clear until a panel on it dims it; while shown it keeps taps off the board.
  Node& layer = Paint(Fill(Element(engine, &screen, "EndDimming", UiKind::Picture, false)), nullptr, Color{0, 0, 0, 0});
  // Later cards paint over earlier ones, so the nickname card, built last, covers the end screen
  // when both are shown.
  BuildResurrectOffer(engine, scene, layer);
  BuildEndScreen(engine, scene, layer);
  BuildNickPanel(engine, layer);
}

}  // namespace cw
