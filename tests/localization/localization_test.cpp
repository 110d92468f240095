// The text table and the per-widget localisation, on a real engine per device language.
#include <gtest/gtest.h>

#include "localization/localization_base.h"
#include "platform/object/world.h"
#include "platform/system/log.h"
#include "platform/ui/widgets.h"
#include "testing/fixture.h"

namespace {

using game::LocalizationBase;

constexpr const char* kEmptyFieldLine = " - Пустое поле локализации";

struct Loaded {
  std::unique_ptr<platform::Engine> engine;

  explicit Loaded(const std::string& language) {
    testing_support::GameOptions o;
    o.language = language;
    engine = testing_support::MakeEngine(o);
    testing_support::LoadOrFail(*engine, "ui_game_localization");
    engine->RunFrame();  // the widgets localise themselves before their first frame
  }
  platform::GameObject& Object(const std::string& path) {
    platform::GameObject* o = engine->world().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  std::string TextAt(const std::string& path) { return Object(path).GetComponent<platform::Text>()->text(); }
  std::string SpriteAt(const std::string& path) { return Object(path).GetComponent<platform::UiImage>()->sprite().path; }
  size_t ErrorLinesWith(const std::string& part) {
    size_t n = 0;
    for (auto& line : engine->log().lines())
      n += line.level == platform::LogLevel::Error && line.text.find(part) != std::string::npos;
    return n;
  }
};

struct LanguageCase {
  const char* language;
  bool russian;
};

class DeviceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DeviceLanguage, RussianDevicesGetRussianTextsAndEveryOtherLanguageEnglish) {
  Loaded s(GetParam().language);
  const bool ru = GetParam().russian;
  EXPECT_EQ(LocalizationBase::GetText("Open"), ru ? "Открыть" : "Open");
  EXPECT_EQ(s.TextAt("Screen/Menu/Title"), ru ? "Сальто" : "Somersault");
  EXPECT_EQ(s.SpriteAt("Screen/Menu/Flag"), ru ? "pictures/character-0.png" : "pictures/character-1.png");
}

INSTANTIATE_TEST_SUITE_P(Languages, DeviceLanguage,
                         ::testing::Values(LanguageCase{"ru", true}, LanguageCase{"RU", true},
                                           LanguageCase{"uk", false}, LanguageCase{"be", false},
                                           LanguageCase{"en", false}, LanguageCase{"de", false}),
                         [](const auto& param) { return std::string(param.param.language); });

TEST(TextTable, TheFirstRowWithTheKeyWinsAndKeysAreCaseSensitive) {
  Loaded s("en");
  EXPECT_EQ(LocalizationBase::GetText("Open"), "Open");  // never the later "Second row"
  EXPECT_EQ(LocalizationBase::GetText("open"), "open (lower case)");
  EXPECT_EQ(LocalizationBase::GetText("OPEN"), std::nullopt);
}

TEST(TextTable, AMissingKeyGivesNoTextAndNoLogLine) {
  Loaded s("ru");
  size_t lines = s.engine->log().lines().size();
  EXPECT_EQ(LocalizationBase::GetText("FlipsCount"), std::nullopt);
  EXPECT_EQ(LocalizationBase::GetText(""), std::nullopt);
  // An authored empty text is a text, not a missing one.
  EXPECT_EQ(LocalizationBase::GetText("Empty"), "");
  EXPECT_EQ(s.engine->log().lines().size(), lines);
}

TEST(TextTable, TheTableCreatedLastIsTheOneRead) {
  Loaded s("en");
  auto& other = s.engine->world().CreateObject("Other texts").AddComponent<LocalizationBase>();
  // Rows set after the table registered are still read: the lookup walks them each time.
  other.elements.push_back({"Open", "Другая", "Other"});
  EXPECT_EQ(LocalizationBase::GetText("Open"), "Other");
  EXPECT_EQ(LocalizationBase::GetText("open"), std::nullopt);
}

TEST(TextTable, TheLookupReadsTheCurrentEnginesTableWhenTwoEnginesAreAlive) {
  Loaded ru("ru");
  Loaded en("en");
  // Tell the two tables apart, not only their languages.
  ru.Object("Texts").GetComponent<LocalizationBase>()->elements.push_back({"Only", "Первая", "First"});
  EXPECT_EQ(LocalizationBase::GetText("Open"), "Open");
  EXPECT_EQ(LocalizationBase::GetText("Only"), std::nullopt) << "the other engine's table";
  ru.engine->RunFrame();  // a running engine is the current one
  EXPECT_EQ(LocalizationBase::GetText("Open"), "Открыть");
  EXPECT_EQ(LocalizationBase::GetText("Only"), "Первая");
  en.engine->RunFrame();
  EXPECT_EQ(LocalizationBase::GetText("Open"), "Open");
}

TEST(TextTable, WithNoTableAliveThereIsNoText) {
  {
    Loaded s("en");
    ASSERT_EQ(LocalizationBase::GetText("Open"), "Open");
  }
  auto engine = testing_support::MakeEngine();
  EXPECT_EQ(LocalizationBase::GetText("Open"), std::nullopt);
}

TEST(WidgetLocalisation, AnEmptyTextIsReportedWithTheObjectPathAndStillWritten) {
  Loaded en("en");
  EXPECT_EQ(en.ErrorLinesWith(std::string("Screen/Menu/Label") + kEmptyFieldLine), 1u);
  EXPECT_EQ(en.TextAt("Screen/Menu/Label"), "Play");
  // The line is exactly the path and the message, nothing else.
  bool exact = false;
  for (auto& line : en.engine->log().lines()) exact |= line.text == std::string("Screen/Menu/Label") + kEmptyFieldLine;
  EXPECT_TRUE(exact);

  Loaded ru("ru");
  EXPECT_EQ(ru.ErrorLinesWith(kEmptyFieldLine), 1u);
  EXPECT_EQ(ru.TextAt("Screen/Menu/Label"), "");  // overwrites the authored text
}

TEST(WidgetLocalisation, OnlyTextModeChecksForEmptyFields) {
  Loaded en("en");
  // Title has both texts, Blank is an Image with an empty English picture: neither logs.
  EXPECT_EQ(en.ErrorLinesWith("Screen/Menu/Title"), 0u);
  EXPECT_EQ(en.ErrorLinesWith("Screen/Menu/Blank"), 0u);
  EXPECT_EQ(en.SpriteAt("Screen/Menu/Blank"), "");
}

}  // namespace
