/*
 * Follows a translated text from the CSV table to the screen: parsing, loading, choice of
 * language, fallback, font and redraw, and then the options panel that changes language and
 * volume. The stored preferences are the state these parts share, so many tests write them
 * directly and then ask for a text or open the panel. The options tests build on the localization
 * fixture, which has the manager and its table ready before a panel opens. Preferences that an
 * opening depends on must be set before it.
 */
#include <gtest/gtest.h>

#include "menus/OptionsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/CsvTable.h"
#include "presentation/FixedLabel.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PseudoLanguage.h"

namespace cw {
namespace {

TEST(CsvTableTest, QuotedFieldsAndBrokenRows) {
  const char* text =
      "key,English,German\n"
      "plain,Hello,Hallo\n"
      "quoted,\"Hi, \"\"you\"\"\",\"Zwei\nZeilen\"\r\n"
      "short,Only\n"
      "broken,a\"b,c\n"
      "last,End,Ende";
  const CsvTable t = CsvTable::Parse(text, "strings.csv");
  EXPECT_EQ(t.header, (std::vector<std::string>{"key", "English", "German"}));
  // Five records follow the header and four are kept: the short one is padded with an empty cell,
  // while the one with the stray quote is dropped. Both are reported.
  ASSERT_EQ(t.rows.size(), 4U);
  EXPECT_EQ(t.rows[1].cells[1], "Hi, \"you\"");
  EXPECT_EQ(t.rows[1].cells[2], "Zwei\nZeilen");
  EXPECT_EQ(t.rows[2].cells, (std::vector<std::string>{"short", "Only", ""}));  // padded, reported
  EXPECT_EQ(t.rows[3].line, 7);
  ASSERT_EQ(t.errors.size(), 2U);
  EXPECT_EQ(t.errors[0], "strings.csv: line 5: 2 columns where the header has 3");
  EXPECT_EQ(t.errors[1], "strings.csv: line 6: a double quote in the middle of a field");

  const CsvTable open = CsvTable::Parse("key,English\nok,Fine\nbad,\"never closed\nmore,rows\n", "s.csv");
  EXPECT_EQ(open.rows.size(), 1U);
  ASSERT_EQ(open.errors.size(), 1U);
  EXPECT_EQ(open.errors[0], "s.csv: line 3: a quoted field is never closed");
}

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    l10n = &engine.CreateNode("LocalizationManager").Add<LocalizationManager>();
    l10n->Service().LoadText(
        "key,Russian,English,Ukranian,German,Spanish,Italian,French,Chinese,Korean,Japanese,Portuguese,Dutch\n"
        "steps,Шаги: {0},Steps: {0},Кроки: {0},Schritte: {0},Pasos: {0},Passi: {0},Pas : {0},步数：{0},"
        "걸음: {0},歩数：{0},Passos: {0},Stappen: {0}\n"
        "punct,а,a,а,a,a,a,a,甲，乙。丙,가，나。다,甲，乙。丙,a,a\n"
        "only_english,,Just English,,,,,,,,,,\n"
        "dup,first,first,,,,,,,,,,\n"
        "dup,second,second,,,,,,,,,,\n",
        "test.csv", engine.log);
  }
  void Set(Language language) { l10n->ChangeLanguage(language); }

  Engine engine;
  LocalizationManager* l10n = nullptr;
};

TEST_F(LocalizationTest, TranslationFillsTheArgumentAndFallsBack) {
  Set(Language::german);
  EXPECT_EQ(l10n->GetTranslatedText("steps", "7"), "Schritte: 7");
  EXPECT_EQ(l10n->GetTranslatedText("missing_key", "7"), "missing_key") << "the key itself, no argument";
  EXPECT_EQ(l10n->GetTranslatedText("", ""), "[EMPTY]");
  EXPECT_EQ(l10n->GetTranslatedText("only_english", ""), "Just English") << "per key, English stands in";
  EXPECT_EQ(l10n->GetTranslatedText("dup", ""), "first");
  EXPECT_TRUE(engine.log.Contains("test.csv: line 6: key \"dup\" again"));
  UiElement& text = engine.CreateNode("Text").AddUi(UiKind::Text);
  l10n->GetTranslatedText(&text, "steps", "3");
  EXPECT_EQ(text.text, "Schritte: 3");
  EXPECT_EQ(text.key, "steps");
  EXPECT_EQ(text.font, l10n->europeanFont);
}

// Full-width marks carry their own spacing, and a Chinese comma stays one: the texts show as written.
TEST_F(LocalizationTest, CjkTextsAreShownAsWrittenInTheirOwnFont) {
  for (const Language language : {Language::japanese, Language::chinese, Language::korean}) {
    Set(language);
    EXPECT_EQ(l10n->GetTranslatedText("punct", ""), l10n->Service().GetText("punct", engine.Prefs()));
    EXPECT_NE(l10n->GetFont(), l10n->europeanFont);
  }
  Set(Language::chinese);
  EXPECT_EQ(l10n->GetTranslatedText("punct", ""), "甲，乙。丙");
  Set(Language::chinese);
  const Asset chinese = l10n->GetFont();
  Set(Language::japanese);
  EXPECT_NE(l10n->GetFont(), chinese) << "Han glyphs differ: each language has its own face";
}

TEST_F(LocalizationTest, ALanguageChangeRedrawsSubscribersAndFixedLabels) {
  Node& label = engine.CreateNode("Label");
  label.AddUi(UiKind::Text);
  label.Add<FixedLabel>("steps");
  std::vector<std::string> heard;
  // The handler holds a reference to a local of this test, while the manager belongs to the
  // fixture and lives longer. No language may be changed after the test body has ended, for
  // instance in a TearDown.
  l10n->LanguageChanged.Subscribe([&](const Behaviour*, const LanguageEventArgs& e) { heard.push_back(e.Language); });
  Set(Language::dutch);
  // No language has the number 42. The change falls back to English and is still announced, which
  // is why "English" is heard second and the label goes from Dutch to English.
  Set(static_cast<Language>(42));
  EXPECT_EQ(heard, (std::vector<std::string>{"Dutch", "English"}));
  // The label was given a key but no argument, so {0} becomes nothing and the space before it
  // remains.
  EXPECT_EQ(label.GetUi()->text, "Steps: ") << "redrawn as the translation call draws it, {0} filled";
  Set(Language::ukranian);
  EXPECT_EQ(label.GetUi()->text, "Кроки: ");
  Set(Language::japanese);
  EXPECT_EQ(label.GetUi()->font, l10n->GetFont()) << "a label keeps the font of the language it shows";
}

// The language is worked out once per change of the profile, whoever changes it.
TEST_F(LocalizationTest, TextsFollowTheStoredLanguageHoweverItChanges) {
  struct Case {
    const char* stored;
    const char* text;
    bool cjkFont;
  };
  // Japanese stands between languages shown in the European font, so the font has to change in
  // both directions.
  for (const Case& c : {Case{"German", "Schritte: 1", false}, Case{"Japanese", "歩数：1", true},
                        Case{"Klingon", "Steps: 1", false}, Case{"Dutch", "Stappen: 1", false}}) {
    // The preference is written without going through ChangeLanguage, so the next request for a
    // text has to notice the change by itself.
    engine.Prefs().SetString("localization", c.stored);
    EXPECT_EQ(l10n->GetTranslatedText("steps", "1"), c.text) << c.stored;
    // The name is kept as stored even if it is unknown: with "Klingon" the text is the English
    // one, yet currentLanguage still says "Klingon".
    EXPECT_EQ(l10n->currentLanguage, c.stored);
    EXPECT_EQ(l10n->GetFont() != l10n->europeanFont, c.cjkFont) << c.stored;
  }
  MemoryPreferences other;
  other.SetString("localization", "Spanish");
  engine.SetPrefs(&other);
  EXPECT_EQ(l10n->GetTranslatedText("steps", "2"), "Pasos: 2") << "another profile, another language";
  // The local store dies with the test body, before the fixture's engine does, so the engine has
  // to let go of it here.
  engine.SetPrefs(nullptr);
  engine.Prefs().DeleteAll();
  // The returned text is of no interest. The request lets the manager work out the language from
  // the emptied preferences before it is checked.
  l10n->GetTranslatedText("steps", "3");
  EXPECT_EQ(l10n->currentLanguage, LocalizationService::DeviceLanguage()) << "nothing stored: the device's";
}

// The status line asks for the same few texts again and again: each is given as first made, until
// the language or the table changes.
TEST_F(LocalizationTest, ATextAskedAgainIsTheSameUntilTheLanguageOrTheTableChanges) {
  Set(Language::german);
  for (int round = 0; round < 2; ++round) {
    // The second round asks for 0 to 39 again after later texts have pushed the early ones out, so
    // a text made anew must equal the first. The text without an argument is asked for in between,
    // to show that the two keys do not get mixed up.
    for (int i = 0; i < 40; ++i) {  // more texts than are kept: the oldest give way
      EXPECT_EQ(l10n->GetTranslatedText("steps", std::to_string(i)), "Schritte: " + std::to_string(i));
      EXPECT_EQ(l10n->GetTranslatedText("only_english", ""), "Just English");
    }
  }
  Set(Language::french);
  EXPECT_EQ(l10n->GetTranslatedText("steps", "1"), "Pas : 1");
  // The language stays French across this load, so a changed text can only come from the new
  // table.
  l10n->Service().LoadText("key,English,French\nsteps,Moves: {0},Coups : {0}\n", "other.csv", engine.log);
  EXPECT_EQ(l10n->GetTranslatedText("steps", "1"), "Coups : 1") << "a table loaded since";
}

TEST_F(LocalizationTest, OnlyASetIsRemembered) {
  EXPECT_FALSE(engine.Prefs().HasKey("localization")) << "starting in the device's language stores nothing";
  Set(Language::italian);
  EXPECT_EQ(engine.Prefs().GetString("localization"), "Italian");
}

TEST(DeviceLanguageTest, LocalesMapToTheTablesNames) {
  struct Case {
    const char* locale;
    const char* language;
  };
  // The encoding after the dot makes no difference, but the region does for Chinese: zh_CN and
  // zh_TW give different names. Polish is returned by name although the fixture's table has no
  // such column, whereas an unknown code gives English.
  for (const Case& c : {Case{"de_DE.UTF-8", "German"}, Case{"uk_UA", "Ukranian"}, Case{"zh_CN.UTF-8", "Chinese"},
                        Case{"zh_TW", "ChineseTraditional"}, Case{"pt_BR", "Portuguese"}, Case{"pl_PL", "Polish"},
                        Case{"xx", "English"}}) {
    EXPECT_EQ(LocalizationService::LanguageOfLocale(c.locale), c.language) << c.locale;
  }
}

TEST(LanguageNameTest, TypedNamesGiveTheStoredNameInEitherSpelling) {
  // Case is ignored and both spellings of Ukrainian lead to the stored "Ukranian", which has to
  // match the table's header. Only whole names count: "Englis" gives nothing and is not completed
  // to English.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"Ukrainian", "Ukranian"}, {"ukranian", "Ukranian"}, {"GERMAN", "German"},     {"English", "English"},
      {"Klingon", std::nullopt}, {"", std::nullopt},       {"Englis", std::nullopt},
  };
  for (const auto& [typed, stored] : cases) EXPECT_EQ(LanguageFromName(typed), stored) << typed;
  EXPECT_NE(LanguageNameList().find("Russian, English, Ukrainian, German"), std::string::npos);
}

class OptionsTest : public LocalizationTest {
 protected:
  // The component is added while the panel is inactive, and the sliders and the button are
  // assigned before it is activated, so the opening finds them in place.
  OptionsManager& Open() {
    audio = &engine.CreateNode("Audio").Add<AudioManager>();
    Node& panel = engine.CreateNode("OptionsPanel");
    panel.SetActive(false);
    Node& sound = engine.CreateNode("Sound", &panel);
    sound.AddUi(UiKind::Slider);
    Node& music = engine.CreateNode("Music", &panel);
    music.AddUi(UiKind::Slider);
    Node& ok = engine.CreateNode("Ok", &panel);
    // Hidden at first, so that a button shown later was shown by the opening.
    ok.SetActive(false);
    OptionsManager& options = panel.Add<OptionsManager>();
    options.soundSlider = sound;
    options.musicSlider = music;
    options.okButton = ok;
    panel.SetActive(true);  // the first opening
    return options;
  }
  AudioManager* audio = nullptr;
};

TEST_F(OptionsTest, LanguageStepsWrapAndAreStored) {
  // With this key set the launch is not the first, and the stored index decides the language
  // instead of the "localization" name.
  engine.Prefs().SetString("FirstTutorial", "true");
  // Index 11 is Dutch, the last language. A step on wraps to 0, Russian, and a step back from
  // there returns to 11.
  engine.Prefs().SetInt("CurrentLanguageIndex", 11);
  OptionsManager& options = Open();
  EXPECT_EQ(options.currentLanguage, Language::dutch);
  options.NextLanguageButton();
  EXPECT_EQ(options.currentLanguage, Language::russian);
  EXPECT_EQ(engine.Prefs().GetInt("CurrentLanguageIndex"), 0);
  EXPECT_EQ(l10n->currentLanguage, "Russian");
  options.PreviousLanguageButton();
  EXPECT_EQ(options.currentLanguage, Language::dutch);
}

TEST_F(OptionsTest, FirstLaunchTakesTheDeviceLanguageLaterOnesTheStoredOne) {
  engine.Prefs().SetString("localization", "German");  // as the device's language would be read
  OptionsManager& first = Open();
  // Indexes start at 0 with Russian, then English and Ukranian, so German is 3.
  EXPECT_EQ(first.currentLanguageIndex, 3);
  EXPECT_EQ(engine.Prefs().GetInt("CurrentLanguageIndex"), 3);
  EXPECT_TRUE(IsShown(first.okButton));

  // Valid indexes run from 0 to 11, so -1 and 12 lie just outside either end. This panel is active
  // from the start and has neither sliders nor a button, so opening must also work without them.
  for (int stored : {-1, 12, 99}) {
    Engine again;
    again.Prefs().SetString("FirstTutorial", "true");
    again.Prefs().SetInt("CurrentLanguageIndex", stored);
    again.CreateNode("L").Add<LocalizationManager>();
    Node& panel = again.CreateNode("OptionsPanel");
    OptionsManager& options = panel.Add<OptionsManager>();
    EXPECT_EQ(options.currentLanguage, Language::english) << stored;
    EXPECT_EQ(again.Prefs().GetInt("CurrentLanguageIndex"), 1) << "rewritten";
    EXPECT_TRUE(again.log.Contains("not a language"));
  }
  Engine none;
  none.Prefs().SetString("FirstTutorial", "true");  // and no index: English
  none.CreateNode("L").Add<LocalizationManager>();
  EXPECT_EQ(none.CreateNode("P").Add<OptionsManager>().currentLanguage, Language::english);
}

// The development language is chosen on the command line; opening the options keeps it, a step leaves it.
TEST_F(OptionsTest, TheDevelopmentLanguageStaysUntilAStepPicksAnother) {
  for (const bool firstLaunch : {true, false}) {
    SCOPED_TRACE(firstLaunch ? "first launch" : "later");
    // Both passes share one engine, so whatever the first panel stored has to go before the second
    // one opens.
    engine.Prefs().DeleteAll();
    if (!firstLaunch) engine.Prefs().SetString("FirstTutorial", "true");
    engine.Prefs().SetString("localization", std::string(kPseudoLanguage));
    OptionsManager& options = Open();
    std::string pseudo = PseudoText("Steps: {0}");
    // The expected text is built in the same order as the shown one: the pattern is accented with
    // its {0} intact, and the argument is put in afterwards, unaltered.
    pseudo.replace(pseudo.find("{0}"), 3, "4");
    EXPECT_EQ(l10n->GetTranslatedText("steps", "4"), pseudo);
    EXPECT_EQ(IsShown(options.okButton), firstLaunch);
    options.NextLanguageButton();
    EXPECT_EQ(l10n->currentLanguage, "Ukranian") << "from the stored English, one step on";
  }
}

TEST_F(OptionsTest, VolumeSlidersSnapAtTheEndsAndPersist) {
  OptionsManager& options = Open();
  struct Case {
    float slider;
    float stored;
  };
  // 0.05 snaps to 0 and 0.95 to 1, while 0.5 passes unchanged. The preference holds the snapped
  // value itself, but the manager's sound level is that value times soundMultipier. The 0.5 case
  // has to stay last, because the torch created after the loop is expected to start at that
  // volume.
  for (const Case& c : {Case{0.05F, 0.0F}, Case{0.95F, 1.0F}, Case{0.5F, 0.5F}}) {
    options.soundVolume->SetValue(c.slider);
    options.musicVolume->SetValue(c.slider);
    EXPECT_FLOAT_EQ(audio->soundLevel, c.stored * audio->soundMultipier) << c.slider;
    EXPECT_FLOAT_EQ(engine.Prefs().GetFloat("SoundLevel"), c.stored);
    EXPECT_FLOAT_EQ(engine.Prefs().GetFloat("MusicLevel"), c.stored);
  }
  Node& torchlight = engine.CreateNode("Torchlight");
  AudioSource& source = torchlight.AddAudioSource(Asset("torch_crackle"), true);
  torchlight.Add<SoundSourceScript>();
  EXPECT_FLOAT_EQ(source.volume, 0.5F);
  audio->SetSoundLevel(0.25F);
  EXPECT_FLOAT_EQ(source.volume, 0.25F) << "every source follows the sound level at once";
}

}  // namespace
}  // namespace cw
