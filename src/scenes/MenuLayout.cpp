/*
 * Builds the main menu as a tree of UI nodes and hands references to the parts that change later
 * to one MenuManager, which does the work once the scene runs. BuildMenuScene creates that manager
 * on a switched-off node, lets the helpers fill its fields from back to front, then switches the
 * node on. Buttons carry closures that mostly look their target up again through a Ref at press
 * time, so a press after the target is gone does nothing. ApplyMenuInput is the way in at run
 * time: it turns a named press event into a press on the matching element.
 */
#include "scenes/MenuLayout.h"

#include <string>

#include "menus/DailyBonusManager.h"
#include "menus/EnergyManager.h"
#include "menus/InfoPanelManager.h"
#include "menus/MenuManager.h"
#include "menus/OptionsManager.h"
#include "online/ADsManager.h"
#include "platform/UiQuery.h"
#include "presentation/AudioManager.h"
#include "scenes/DailyBonusLayout.h"
#include "scenes/OptionsLayout.h"
#include "scenes/Scenes.h"
#include "scenes/SetupLayout.h"
#include "scenes/ShopLayout.h"
#include "scenes/UiBuild.h"
#include "scenes/VideoLayout.h"

namespace cw {

namespace {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

constexpr Color kMenuBackground{14, 16, 24, 255};
constexpr Color kGain{124, 224, 90, 255};
// Left alignment keeps the first digit beside the icon, however long the number grows.
constexpr TextStyle kCounterStyle{26.0F, false, 0.6F, kLight, UiElement::Align::Left};
constexpr TextStyle kSmallStyle{18.0F, false, 0.6F, kDim, UiElement::Align::Left};

// Binds a button to a menu handler; the menu may be gone by the time it is pressed.
template <typename F>
void OnPress(Node& button, MenuManager& menu, F handler) {
  // This assigns the element's single onClick, so a second OnPress on the same button replaces the
  // first. The handler is stored by value and runs long after the layout returned, so it must not
  // capture references to locals of the builders.
  button.GetUi()->onClick = [ref = Ref<MenuManager>(menu), handler] {
    if (MenuManager* m = ref.Get()) handler(*m);
  };
}

// A counter of the top bar: icon, number and the label that floats over a change.
struct Counter {
  // Plain pointers that serve only to carry the three nodes back to BuildTopBar, which stores them
  // in the menu's own fields.
  Node* panel;
  Node* text;
  Node* change;
};
Counter BuildCounter(Engine& e, Node& bar, const char* name, const char* icon, glm::vec2 anchor, glm::vec2 offset,
                     float width) {
  Node& panel = Paint(Place(Element(e, &bar, name, UiKind::Panel), anchor, anchor, offset, glm::vec2(width, 56.0F)),
                      nullptr, kShade);
  Paint(Place(Element(e, &panel, "Icon", UiKind::Picture), kLeft, kLeft, glm::vec2(6.0F, 0.0F), glm::vec2(48.0F)),
        icon);
  // The number gets what the icon and the plus button leave over. With a width of 250 it is 140
  // wide and runs from 60 to 200, and the 44 px button added by BuildTopBar then fits from 202 to
  // 246.
  Node& text = Place(Text(e, panel, "Count", kCounterStyle), kLeft, kLeft, glm::vec2(60.0F, 0.0F),
                     glm::vec2(width - 110.0F, 44.0F));
  // Anchored to the panel's bottom edge by its own top, so it hangs just below the counter rather
  // than over the number.
  Node& change = Place(Text(e, panel, "Change", TextStyle{24.0F, false, 0.6F, kGain}), kBottom, kTop,
                       glm::vec2(0.0F, -4.0F), glm::vec2(width, 32.0F));
  change.SetActive(false);
  return {&panel, &text, &change};
}

// Builds one hint card whose name does three jobs: node name, title key and body key.
// "shop3InfoPanel" reads its text from "shop3InfoPanel_title" and "shop3InfoPanel_body", so
// renaming a hint means renaming both entries in the string table.
Node& Hint(Engine& e, Node& backdrop, const std::string& name) {
  Node& card = Card(e, backdrop, name, glm::vec2(620.0F, 300.0F));
  Place(FixedText(e, card, "Title", kTitleStyle, name + "_title"), kTop, kTop, glm::vec2(0.0F, -12.0F),
        glm::vec2(572.0F, 48.0F));
  Place(FixedText(e, card, "Body", kBodyStyle, name + "_body"), kTop, kTop, glm::vec2(0.0F, -64.0F),
        glm::vec2(572.0F, 150.0F));
  Node& close =
      LabelledButton(e, card, "Close", "button_close", kBottom, glm::vec2(0.0F, 12.0F), glm::vec2(200.0F, 56.0F));
  // The manager sits on the close button, not on the card it closes. That is why CloserOf goes
  // through the child named "Close" to reach it.
  InfoPanelManager& manager = close.Add<InfoPanelManager>();
  manager.panel = card;
  manager.action = InfoPanelManager::CloseAction::CloseInMenu;
  close.GetUi()->onClick = [ref = Ref<InfoPanelManager>(manager)] {
    if (InfoPanelManager* m = ref.Get()) m->CloseInfoPanelInMenu();
  };
  return card;
}

// Finds the manager that Hint put on a card's close button. An empty reference, a card without a
// "Close" child and a child without the manager all give null, so callers test the result before
// linking.
InfoPanelManager* CloserOf(const Ref<Node>& card) {
  Node* close = card ? card->FindChild("Close") : nullptr;
  return close != nullptr ? close->Get<InfoPanelManager>() : nullptr;
}

void BuildHints(Engine& e, Node& screen, MenuManager& menu) {
  // Its children must all be hints: the last of a chain hides it.
  Node& backdrop = Paint(Fill(Element(e, &screen, "InfoPanel", UiKind::Panel, false)), nullptr, kBackdrop);
  menu.infoPanel = backdrop;
  menu.startInfoPanel = Hint(e, backdrop, "startInfoPanel");
  menu.startGameInfoPanel = Hint(e, backdrop, "startGameInfoPanel");
  // The cards are appended in order, so shop3InfoPanel lands at index 2. The links below look
  // cards up by number and therefore have to come after this loop.
  for (int i = 1; i <= 11; ++i)
    menu.shopInfoPanels.emplace_back(Hint(e, backdrop, "shop" + std::to_string(i) + "InfoPanel"));
  // The potion received: where it is used, what the shop is for, then off to play.
  if (InfoPanelManager* m = CloserOf(menu.ShopInfoPanel(3))) m->nextInfoPanel = menu.ShopInfoPanel(4);
  // Completes the chain 3, 4, 5. Card 5 gets no next panel here, which makes it the last of the
  // chain.
  if (InfoPanelManager* m = CloserOf(menu.ShopInfoPanel(4))) m->nextInfoPanel = menu.ShopInfoPanel(5);
}

// Two-button cards: the tutorial offer, the rate request and the quit question.
Node& Question(Engine& e, Node& screen, const std::string& name, const std::string& yesName, const std::string& yesKey,
               const std::string& noName, const std::string& noKey) {
  // The card comes back with no press handlers bound. Callers fetch each button with FindChild and
  // the same name they passed in, and use the result without a null test, so the two spellings
  // must stay equal. As in Hint, the card's name also forms its title and body keys.
  Node& card = Card(e, screen, name, glm::vec2(640.0F, 320.0F));
  Place(FixedText(e, card, "Title", kTitleStyle, name + "_title"), kTop, kTop, glm::vec2(0.0F, -14.0F),
        glm::vec2(592.0F, 48.0F));
  Place(FixedText(e, card, "Body", kBodyStyle, name + "_body"), kTop, kTop, glm::vec2(0.0F, -68.0F),
        glm::vec2(592.0F, 140.0F));
  // The two buttons are 260 wide with their centres 300 apart, which leaves a gap of 40 between
  // them.
  LabelledButton(e, card, yesName, yesKey, kBottom, glm::vec2(-150.0F, 16.0F), glm::vec2(260.0F, 64.0F));
  SetButtonFace(LabelledButton(e, card, noName, noKey, kBottom, glm::vec2(150.0F, 16.0F), glm::vec2(260.0F, 64.0F)),
                ButtonFace::Dark);
  return card;
}

void BuildTopBar(Engine& e, Node& screen, MenuManager& menu) {
  // Level and experience on the left, energy in the middle, coins on the right.
  Node& level = Paint(Place(Element(e, &screen, "ExperiencePanel", UiKind::Panel), kTopLeft, kTopLeft,
                            glm::vec2(16.0F, -12.0F), glm::vec2(330.0F, 56.0F)),
                      nullptr, kShade);
  Node& badge = Paint(
      Place(Element(e, &level, "LevelBadge", UiKind::Picture), kLeft, kLeft, glm::vec2(4.0F, 0.0F), glm::vec2(52.0F)),
      "icon_turn");
  menu.currentLevelText = Place(Text(e, badge, "Level", TextStyle{24.0F, false, 0.6F}), kCentre, kCentre,
                                glm::vec2(0.0F), glm::vec2(40.0F));
  // The track is as wide as MenuManager's own constant for a full bar. Taking the number from
  // there keeps a full experience bar exactly as long as the track behind it.
  Paint(Place(Element(e, &level, "ExperienceTrack", UiKind::Picture), kLeft, kLeft, glm::vec2(66.0F, -8.0F),
              glm::vec2(MenuManager::kExperienceBarWidth, 14.0F)),
        "ui_bar", Color{40, 34, 30, 255});
  // Starts with no width on the same left point as the track. Because its left edge is pinned,
  // widening it makes it grow to the right, and being built after the track it paints over it.
  menu.experienceProgress = Paint(Place(Element(e, &level, "ExperienceProgress", UiKind::Picture), kLeft, kLeft,
                                        glm::vec2(66.0F, -8.0F), glm::vec2(0.0F, 14.0F)),
                                  "ui_bar", Color{120, 190, 255, 255});
  menu.experienceText = Place(Text(e, level, "Experience", kSmallStyle), kLeft, kLeft, glm::vec2(66.0F, 13.0F),
                              glm::vec2(MenuManager::kExperienceBarWidth, 24.0F));
  menu.experiencePanel = level;

  const Counter energy = BuildCounter(e, screen, "EnergyPanel", "icon_energy", kTop, glm::vec2(-20.0F, -12.0F), 250.0F);
  menu.energyPanel = *energy.panel;
  menu.energyText = *energy.text;
  menu.addEnergyText = *energy.change;
  // The plus in the counter opens the offer card through the menu; the string tells the menu which
  // counter was pressed, "energy" here and "coins" below.
  Node& more = IconButton(e, *energy.panel, "GetMoreEnergyButton", "icon_plus", kRight, glm::vec2(-4.0F, 0.0F), 44.0F);
  // With the pivot on the right edge the button ends 4 px inside the panel, clear of the number to
  // its left.
  more.GetUi()->pivot = kRight;
  OnPress(more, menu, [](MenuManager& m) { m.OpenSuggestRewardPanel("energy"); });
  menu.getMoreEnergyButton = more;
  // Hangs under the counter in nearly the same place as the floating change label. It is the later
  // sibling, so it paints over that label when both are shown.
  Node& timer = Paint(Place(Element(e, energy.panel, "EnergyResetTimerPanel", UiKind::Panel, false), kBottom, kTop,
                            glm::vec2(0.0F, -2.0F), glm::vec2(180.0F, 28.0F)),
                      nullptr, kShade);
  menu.energyResetTimerText = Place(Text(e, timer, "Timer", TextStyle{18.0F, false, 0.6F, kDim}), kCentre, kCentre,
                                    glm::vec2(0.0F), glm::vec2(170.0F, 26.0F));
  menu.energyResetTimerPanel = timer;
  // Starts hidden, unlike the other plus button. It calls GetMoreEnergyButton directly instead of
  // opening the offer card first.
  menu.getMoreEnergyVideoButton =
      IconButton(e, *energy.panel, "GetMoreEnergyVideoButton", "icon_plus", kRight, glm::vec2(44.0F, 0.0F), 40.0F);
  menu.getMoreEnergyVideoButton->SetActive(false);
  OnPress(*menu.getMoreEnergyVideoButton, menu, [](MenuManager& m) { m.GetMoreEnergyButton(); });

  const Counter coins =
      BuildCounter(e, screen, "CoinsPanel", "icon_coins", kTopRight, glm::vec2(-16.0F, -12.0F), 230.0F);
  menu.coinsPanel = *coins.panel;
  menu.coinsText = *coins.text;
  menu.addCoinsText = *coins.change;
  Node& moreCoins =
      IconButton(e, *coins.panel, "GetMoreCoinsButton", "icon_plus", kRight, glm::vec2(-4.0F, 0.0F), 44.0F);
  moreCoins.GetUi()->pivot = kRight;
  OnPress(moreCoins, menu, [](MenuManager& m) { m.OpenSuggestRewardPanel("coins"); });
  menu.getMoreCoinsVideoButton =
      IconButton(e, *coins.panel, "GetMoreCoinsVideoButton", "icon_plus", kLeft, glm::vec2(-44.0F, 0.0F), 40.0F);
  menu.getMoreCoinsVideoButton->SetActive(false);
}

void BuildHub(Engine& e, Node& screen, MenuManager& menu) {
  Place(FixedText(e, screen, "GameTitle", TextStyle{76.0F, false, 0.5F, Color{236, 200, 120, 255}}, "game_title"), kTop,
        kTop, glm::vec2(0.0F, -110.0F), glm::vec2(900.0F, 110.0F));
  Place(FixedText(e, screen, "GameTagline", TextStyle{22.0F, true, 0.7F, kDim}, "game_tagline"), kTop, kTop,
        glm::vec2(0.0F, -214.0F), glm::vec2(820.0F, 40.0F));
  Node& play =
      LabelledButton(e, screen, "PlayButton", "menu_play", kCentre, glm::vec2(0.0F, -40.0F), glm::vec2(340.0F, 100.0F));
  // Enlarges the caption that LabelledButton made. The result of the lookup is used untested, so
  // the caption child has to keep the name "Label".
  play.FindChild("Label")->GetUi()->fontSize = 38.0F;
  OnPress(play, menu, [](MenuManager& m) { m.PlayButton(); });
  menu.startGameButton = play;
  // Shop and heroes mirror each other at 130 px either side of the centre; at 240 wide they leave
  // 20 between them. The shop button is also the parent of the tutorial pointer added at the end,
  // which therefore follows it when it moves.
  Node& shop = LabelledButton(e, screen, "ShopButton", "menu_shop", kCentre, glm::vec2(-130.0F, -160.0F),
                              glm::vec2(240.0F, 72.0F));
  OnPress(shop, menu, [](MenuManager& m) { m.ShopButton(); });
  menu.shopButton = shop;
  Node& heroes = LabelledButton(e, screen, "HeroesButton", "menu_heroes", kCentre, glm::vec2(130.0F, -160.0F),
                                glm::vec2(240.0F, 72.0F));
  OnPress(heroes, menu, [](MenuManager& m) { m.HeroesButton(); });
  menu.heroesButton = heroes;
  Node& options = IconButton(e, screen, "OptionsButton", "icon_gear", kBottomLeft, glm::vec2(20.0F, 20.0F), 72.0F);
  OnPress(options, menu, [](MenuManager& m) { m.OptionsButton(); });
  menu.optionsButton = options;
  // Rate stands 230 px left of quit and both are 200 wide, so there are 30 px between them.
  Node& rate = LabelledButton(e, screen, "RateButton", "menu_rate", kBottomRight, glm::vec2(-250.0F, 20.0F),
                              glm::vec2(200.0F, 64.0F), false);
  OnPress(rate, menu, [](MenuManager& m) { m.RateButton(); });
  menu.rateButton = rate;
  Node& quit = SetButtonFace(LabelledButton(e, screen, "QuitButton", "menu_quit", kBottomRight,
                                            glm::vec2(-20.0F, 20.0F), glm::vec2(200.0F, 64.0F)),
                             ButtonFace::Dark);
  OnPress(quit, menu, [](MenuManager& m) { m.QuitButton(); });
  menu.quitButton = quit;
  // Pointers at what the tutorial wants pressed next.
  menu.shopMask = Paint(Place(Element(e, &shop, "ShopMask", UiKind::Picture, false), kTop, kBottom,
                              glm::vec2(0.0F, 4.0F), glm::vec2(56.0F)),
                        "tap_hint");
}

// Builds the cards that open over the hub. Choices that change the game's state go to the menu; a
// plain dismissal needs no more than a reference to its own card, so those closures hide the card
// themselves.
void BuildPanels(Engine& e, Node& screen, MenuManager& menu) {
  Node& tutorial = Question(e, screen, "playTutorialPanel", "PlayTutorialButton", "tutorial_play", "SkipTutorialButton",
                            "tutorial_skip");
  OnPress(*tutorial.FindChild("PlayTutorialButton"), menu, [](MenuManager& m) { m.PlayTutorialButton(); });
  OnPress(*tutorial.FindChild("SkipTutorialButton"), menu, [](MenuManager& m) { m.SkipTutorialButton(); });
  menu.playTutorialPanel = tutorial;

  Node& rate = Question(e, screen, "ratePanel", "RateNowButton", "rate_now", "RateLaterButton", "rate_later");
  // The same menu call as the hub's rate button, so both ways of rating behave alike.
  OnPress(*rate.FindChild("RateNowButton"), menu, [](MenuManager& m) { m.RateButton(); });
  // Declining clicks and hides the card, and nothing is told to the menu. Anything that should be
  // remembered about "later" would have to go through a MenuManager method instead.
  rate.FindChild("RateLaterButton")->GetUi()->onClick = [shown = Ref<Node>(rate)] {
    AudioManager::PlayButtonClick();
    SetShown(shown, false);
  };
  menu.ratePanel = rate;

  Node& offer = Card(e, screen, "SuggestRewardPanel", glm::vec2(600.0F, 300.0F));
  // Made with Text rather than FixedText, so it has no key: the menu writes the words through this
  // reference, since they depend on what is being offered.
  menu.suggestRewardText = Place(Text(e, offer, "SuggestRewardText", kBodyStyle), kTop, kTop, glm::vec2(0.0F, -30.0F),
                                 glm::vec2(552.0F, 140.0F));
  // Neither button of this card passes on "energy" or "coins"; that was given to
  // OpenSuggestRewardPanel when the card was opened.
  OnPress(LabelledButton(e, offer, "WatchRewardVideoButton", "suggest_watch", kBottom, glm::vec2(-140.0F, 16.0F),
                         glm::vec2(250.0F, 64.0F)),
          menu, [](MenuManager& m) { m.WatchRewardVideo(); });
  OnPress(LabelledButton(e, offer, "SuggestShopButton", "suggest_shop", kBottom, glm::vec2(140.0F, 16.0F),
                         glm::vec2(250.0F, 64.0F)),
          menu, [](MenuManager& m) { m.OpenShopOnSpecificTab(); });
  menu.suggestRewardPanel = offer;

  // Of this card the menu gets just the panel, not its text or its button. Code that fills them
  // has to find them by child name, so "DialogText", "DialogButton" and "ButtonText" should not be
  // renamed alone.
  Node& dialog = Card(e, screen, "DialogPanel", glm::vec2(560.0F, 250.0F));
  Place(Text(e, dialog, "DialogText", TextStyle{24.0F, true, 0.7F}), kTop, kTop, glm::vec2(0.0F, -18.0F),
        glm::vec2(512.0F, 130.0F));
  // Put together by hand because LabelledButton wants a fixed text key, while this caption is set
  // for each message.
  Node& ok = Paint(Place(Element(e, &dialog, "DialogButton", UiKind::Button), kBottom, kBottom, glm::vec2(0.0F, 16.0F),
                         glm::vec2(200.0F, 58.0F)),
                   "ui_button");
  Place(Text(e, ok, "ButtonText", kButtonStyle), kCentre, kCentre, glm::vec2(0.0F), glm::vec2(176.0F, 50.0F));
  SetButtonFace(ok, ButtonFace::Bright);
  ok.GetUi()->onClick = [shown = Ref<Node>(dialog)] {
    AudioManager::PlayButtonClick();
    SetShown(shown, false);
  };
  menu.dialogPanel = dialog;

  Node& resume = Question(e, screen, "resumePanel", "ResumeContinueButton", "resume_continue", "ResumeAbandonButton",
                          "resume_abandon");
  OnPress(*resume.FindChild("ResumeContinueButton"), menu, [](MenuManager& m) { m.ContinueRunButton(); });
  OnPress(*resume.FindChild("ResumeAbandonButton"), menu, [](MenuManager& m) { m.AbandonRunButton(); });
  menu.resumePanel = resume;

  Node& quit = Question(e, screen, "quitPanel", "QuitYesButton", "quit_yes", "QuitNoButton", "quit_no");
  // The one place in this scene's layout that asks the engine to quit; the hub's quit button
  // merely calls the menu. The engine is captured by plain reference, which holds because it
  // outlives the nodes of its scenes.
  quit.FindChild("QuitYesButton")->GetUi()->onClick = [&e] {
    AudioManager::PlayButtonClick();
    e.RequestQuit();
  };
  quit.FindChild("QuitNoButton")->GetUi()->onClick = [shown = Ref<Node>(quit)] {
    AudioManager::PlayButtonClick();
    SetShown(shown, false);
  };
  menu.quitPanel = quit;
}

}  // namespace

// Lays out the whole scene, and the order matters. Game state and sound come first, then the
// switched-off controller, then the panels from back to front, and at the end the controller is
// switched on. A new panel that fills a MenuManager field belongs before that last switch.
void BuildMenuScene(Engine& engine, const GameConfig& config) {
  BuildGameState(engine, config);
  BuildAudio(engine);
  Node& controller = engine.CreateNode("MenuManager");
  controller.SetActive(false);  // its Start reads the fields laid out below
  // The three managers share one node, so the single SetActive at the end starts them together,
  // after their references to each other are in place.
  MenuManager& menu = controller.Add<MenuManager>();
  EnergyManager& energy = controller.Add<EnergyManager>();
  DailyBonusManager& daily = controller.Add<DailyBonusManager>();
  energy.menu = menu;
  energy.dailyBonus = daily;
  daily.menu = menu;
  // A plain pointer, not a Ref. It stays good because both components live on the same node.
  menu.dueChecks = &energy;
  // Siblings paint in order: the hub first, then the panels over it, the hints and dialogs on top.
  Node& screen = Paint(Fill(Element(engine, nullptr, "MenuScreen", UiKind::Panel)), nullptr, kMenuBackground);
  Paint(Fill(Element(engine, &screen, "Backdrop", UiKind::Picture)), "menu_backdrop");
  BuildTopBar(engine, screen, menu);
  BuildHub(engine, screen, menu);
  BuildSetupPanel(engine, screen, menu, config);
  BuildShopPanels(engine, screen, menu, config);
  // Has to run before the options panel is built, since that takes menu.playTutorialPanel, which
  // is filled in here.
  BuildPanels(engine, screen, menu);
  menu.dailyBonusPanel = BuildDailyBonusPanel(engine, screen, daily);
  menu.optionsPanel = BuildOptionsPanel(engine, screen, menu.playTutorialPanel);
  BuildHints(engine, screen, menu);
  BuildVideoPanel(engine, engine.CreateNode("ADsManager").Add<ADsManager>());
  // From here on the managers may start, so nothing they read at the start may be set below this
  // line.
  controller.SetActive(true);
  engine.SetInputHandler(ApplyMenuInput);
}

void ApplyMenuInput(const InputEvent& event) {
  MenuManager* menu = MenuManager::Instance();
  // Input can arrive while no menu exists, and is then dropped.
  if (menu == nullptr) return;
  // Other kinds of input event pass through without effect, as does a press whose name matches no
  // pressable element.
  if (const auto* press = std::get_if<PressButton>(&event)) {
    if (UiElement* ui = FindPressable(menu->GetEngine(), press->name)) ui->Press();
  }
}

}  // namespace cw
