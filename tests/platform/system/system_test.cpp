// System services: which addresses may be opened, the local clock, the device language.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/system/log.h"
#include "platform/system/system.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Log;
using platform::SystemServices;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Ticks (100 ns) from 0001-01-01 to 1970-01-01: 719,162 days.
constexpr int64_t kEpochTicks = 719162LL * 86400 * 10000000;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied into a string first, because setenv
  // may invalidate the pointer getenv returned. tzset makes the C library take up a changed TZ at
  // once.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
    tzset();
  }
  // An empty optional means the variable was not set, which differs from set to "": the first is
  // unset again, the second gets its empty value back. tzset runs again so that later tests see
  // the restored zone.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
    tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The order of the members matters: system is built from *device and log, so both must exist
// before it and are destroyed after it.
struct Services {
  Log log{false};
  std::unique_ptr<platform::SystemDevice> device;
  SystemServices system;
  explicit Services(SystemServices::Options options = {},
                    std::unique_ptr<platform::SystemDevice> d = std::make_unique<platform::NullSystemDevice>())
      : device(std::move(d)), system(std::move(options), *device, log) {}
};

class OpenUrlRefuses : public testing::TestWithParam<const char*> {};

TEST_P(OpenUrlRefuses, AnythingButHttpAndHttpsWithALogLine) {
  Services s;
  s.system.OpenUrl(GetParam());
  EXPECT_THAT(s.system.openedUrls(), IsEmpty());
  // Asserted, not expected, because the lines below index the first entry.
  ASSERT_EQ(s.log.lines().size(), 1u);
  EXPECT_EQ(s.log.lines()[0].level, platform::LogLevel::Error);
  EXPECT_THAT(s.log.lines()[0].text, HasSubstr("refused"));
  // The quotes make the refused address visible in the message even when it is empty, where the
  // log must show ''.
  EXPECT_THAT(s.log.lines()[0].text, HasSubstr("'" + std::string(GetParam()) + "'"));
}

INSTANTIATE_TEST_SUITE_P(Addresses, OpenUrlRefuses,
                         testing::Values("file:///etc/passwd", "javascript:alert(1)", "", "ftp://example.com/",
                                         "mailto:someone@example.com", "http:example.com", "httpx://example.com",
                                         " https://example.com", "www.example.com"));

TEST(OpenUrl, RecordsHttpAndHttpsAddressesInOrderWithoutOpeningThemHeadless) {
  Services s;
  s.system.OpenUrl("https://example.com/privacy");
  s.system.OpenUrl("http://example.com/");
  // The scheme is matched whatever its case, yet the address is recorded exactly as given,
  // capitals included.
  s.system.OpenUrl("HTTPS://EXAMPLE.COM/Upper");
  EXPECT_THAT(s.system.openedUrls(),
              ElementsAre("https://example.com/privacy", "http://example.com/", "HTTPS://EXAMPLE.COM/Upper"));
  EXPECT_THAT(s.log.lines(), IsEmpty());
}

TEST(LocalTicks, ComeFromTheInjectedClockWhenThereIsOne) {
  // With a fixed clock the result can be compared exactly; no zone offset or conversion is added
  // to what the device returns.
  Services s({}, std::make_unique<platform::NullSystemDevice>([] { return kEpochTicks + 42; }));
  EXPECT_EQ(s.system.LocalTicks(), kEpochTicks + 42);
}

TEST(LocalTicks, TheEngineHandsItsClockToTheSystemServices) {
  platform::EngineOptions options;
  options.assetsDir = testing_support::AssetsDir();
  options.echoLog = false;
  // The options are moved into the engine and the device with them, so this constant can reach
  // LocalTicks only through the engine's own system services.
  options.system = std::make_unique<platform::NullSystemDevice>([] { return int64_t{637000000000000000}; });
  platform::Engine engine(std::move(options));
  EXPECT_EQ(engine.system().LocalTicks(), 637000000000000000);
}

// POSIX zone strings count the other way round: the number is what must be added to local time to
// get UTC. "MSK-3" is therefore three hours ahead, +10800 s, and "EST5" five hours behind, -18000
// s.
struct ZoneCase {
  const char* tz;           // POSIX zone string: needs no zone database
  int64_t offsetSeconds;    // local minus UTC
};

class RealLocalTicks : public testing::TestWithParam<ZoneCase> {};

TEST_P(RealLocalTicks, CountHundredsOfNanosecondsFromYearOneInLocalTime) {
  // Must come before the clock is read: it sets TZ and calls tzset, and it stays in force until
  // the end of the test.
  ScopedEnv tz("TZ", GetParam().tz);
  auto ticksNow = [] {
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    // Nanoseconds since 1970 divided by 100 give ticks, and kEpochTicks moves the start back to
    // year one.
    return kEpochTicks + since / 100;
  };
  // Seconds to ticks, ten million to the second: 10800 s becomes 108,000,000,000.
  int64_t offset = GetParam().offsetSeconds * 10000000;
  // The clock is read on both sides of the call, so the result must lie between the two readings.
  // That needs no tolerance, however slowly the machine runs.
  int64_t before = ticksNow() + offset;
  int64_t ticks = platform::RealLocalTicks();
  int64_t after = ticksNow() + offset;
  EXPECT_GE(ticks, before);
  EXPECT_LE(ticks, after);
}

INSTANTIATE_TEST_SUITE_P(Zones, RealLocalTicks,
                         testing::Values(ZoneCase{"UTC0", 0}, ZoneCase{"MSK-3", 3 * 3600},
                                         ZoneCase{"EST5", -5 * 3600}, ZoneCase{"IST-5:30", 5 * 3600 + 1800}));

struct LanguageCase {
  const char* option;  // --lang, "" for none
  const char* lang;    // the LANG variable, nullptr for unset
  const char* expected;
};

class DeviceLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(DeviceLanguage, IsTheOptionElseTheSystemsElseEnglish) {
  ScopedEnv lang("LANG", GetParam().lang);
  // These three can take precedence over LANG, so they are cleared; otherwise the settings of the
  // machine running the tests could decide the result.
  ScopedEnv language("LANGUAGE", nullptr);
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", nullptr);
  SystemServices::Options options;
  options.language = GetParam().option;
  Services s(std::move(options), std::make_unique<platform::DesktopSystemDevice>(/*openAddresses=*/false));
  EXPECT_EQ(s.system.language(), GetParam().expected);
}

// The option wins over LANG and is lowered, "EN" to "en". Without an option "ru_RU.UTF-8" is cut
// to "ru", while "C" and an unset LANG both end in the "en" fallback.
INSTANTIATE_TEST_SUITE_P(Sources, DeviceLanguage,
                         testing::Values(LanguageCase{"ru", "en_US.UTF-8", "ru"}, LanguageCase{"EN", nullptr, "en"},
                                         LanguageCase{"", "ru_RU.UTF-8", "ru"}, LanguageCase{"", "C", "en"},
                                         LanguageCase{"", nullptr, "en"}));

// The locale variables as the desktop reads them, without SDL: a fake environment each.
struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> environment;
  const char* expected;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside LocaleCase; failures
// then show the case's name instead of the raw struct.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class LocaleVariables : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleVariables, GiveTheLanguageOfTheFirstThatIsSet) {
  const auto& env = GetParam().environment;
  // Null stands for a variable that is not set, an empty string for one set to nothing. The
  // pointers lead into the parameter's map, which outlives the call.
  auto variable = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(platform::PreferredLanguageFrom(variable), GetParam().expected);
}

// The order is LC_ALL, LC_MESSAGES, then LANG, with empty values passed over: LC_ALL "" with LANG
// "ru_RU" gives "ru". With LANG "C" the LANGUAGE list is used, and "ru:en" gives its first entry.
// The case names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleVariables,
    testing::Values(LocaleCase{"Nothing", {}, ""}, LocaleCase{"Lang", {{"LANG", "ru_RU.UTF-8"}}, "ru"},
                    LocaleCase{"AllOverridesLang", {{"LC_ALL", "uk_UA.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "uk"},
                    LocaleCase{"MessagesBeforeLang", {{"LC_MESSAGES", "de_DE"}, {"LANG", "en_US"}}, "de"},
                    LocaleCase{"EmptyIsUnset", {{"LC_ALL", ""}, {"LANG", "ru_RU"}}, "ru"},
                    LocaleCase{"CFallsToLanguageList", {{"LANG", "C"}, {"LANGUAGE", "ru:en"}}, "ru"},
                    LocaleCase{"PosixNamesNone", {{"LC_ALL", "POSIX"}}, ""},
                    LocaleCase{"ModifierAndCodeset", {{"LANG", "sr@latin"}}, "sr"},
                    LocaleCase{"UpperCaseIsLowered", {{"LANG", "RU_ru"}}, "ru"},
                    LocaleCase{"NotALanguage", {{"LANG", "/etc/x"}}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Screenshots, RequestsAreTakenOnceAndKeptInTheHistory) {
  Services s;
  s.system.CaptureScreenshot("a.png", 1);
  s.system.CaptureScreenshot("b.png", 2);
  auto taken = s.system.TakeScreenshotRequests();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1].fileName, "b.png");
  EXPECT_EQ(taken[1].factor, 2);
  // Taking the requests empties the pending list, so a second call gets none, while the history
  // still holds both.
  EXPECT_TRUE(s.system.TakeScreenshotRequests().empty());
  EXPECT_EQ(s.system.screenshotHistory().size(), 2u);
}

TEST(DebugLog, KeepsLinesWithTheirLevelAndCountsExactText) {
  Log log(false);
  log.Info("Ключ создан");
  log.Error("broken");
  log.Info("Ключ создан");
  EXPECT_EQ(log.Count("Ключ создан"), 2u);
  EXPECT_TRUE(log.Contains("broken"));
  // Part of a stored line does not count as a match: the word is in two lines, but neither
  // consists of it alone.
  EXPECT_FALSE(log.Contains("Ключ"));
  EXPECT_EQ(log.lines()[1].level, platform::LogLevel::Error);
}

// What reaches standard error at each level, and what is kept whatever the level.
TEST(DebugLog, PrintsOnlyLinesAtOrAboveItsLevelAndKeepsThemAll) {
  struct Case {
    platform::LogLevel level;
    const char* printed;
  };
  for (const Case& c : {Case{platform::LogLevel::Debug, "[debug] Win\n[info] ready\n[error] broken\n"},
                        Case{platform::LogLevel::Info, "[info] ready\n[error] broken\n"},
                        Case{platform::LogLevel::Error, "[error] broken\n"}}) {
    // Names the level in the failure message, as all three cases run through the same checks.
    SCOPED_TRACE(std::string(platform::LogLevelName(c.level)));
    testing::internal::CaptureStderr();
    {
      // The log lives in an inner block, so it is destroyed before the captured output is read and
      // whatever it wrote by then is included.
      Log log(true);
      log.SetLevel(c.level);
      log.Debug("Win");
      log.Info("ready");
      log.Error("broken");
      ASSERT_EQ(log.lines().size(), 3u) << "every line is kept";
      EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Debug);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
  }
}

TEST(DebugLog, TheDefaultLevelHidesDebugLines) {
  testing::internal::CaptureStderr();
  {
    Log log(true);
    // Checks the default itself, so that the empty output below is explained by the level and not
    // by a log that prints nothing.
    EXPECT_EQ(log.level(), platform::LogLevel::Info);
    log.Debug("Game Over");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
