// The services an engine is made with: plugged in through EngineOptions, or the null ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Engine;
using platform::EngineOptions;

// Builds engines from options and checks which services they end up with: the fallback ones when
// nothing is plugged in, or a fake device and a counting renderer. Each test starts from the same
// bare options and adds its own part before the engine is made. The device is handed over for
// good, so tests watch it through a vector they keep themselves, while the renderer is lent by
// pointer and read directly.
EngineOptions Bare() {
  EngineOptions o;
  o.assetsDir = testing_support::AssetsDir();
  o.echoLog = false;
  return o;
}

// A device that speaks a given language, notes every address and can refuse them.
class FakeDevice final : public platform::SystemDevice {
 public:
  // The vector is borrowed and must outlive the device; tests declare it before the engine so that
  // it is destroyed after it.
  FakeDevice(std::string language, std::vector<std::string>* opened, bool refuse)
      : language_(std::move(language)), opened_(opened), refuse_(refuse) {}
  std::string PreferredLanguage() override { return language_; }
  // The address is noted before the refusal, so a refused address still shows up in the list. The
  // error text is written just when refusing.
  bool OpenUrl(const std::string& url, std::string* error) override {
    opened_->push_back(url);
    if (refuse_) *error = "no browser";
    return !refuse_;
  }
  // A fixed value, so a test can tell this clock from the real one.
  int64_t LocalTicks() override { return 5; }

 private:
  std::string language_;
  std::vector<std::string>* opened_;
  bool refuse_;
};

// Counts the frames it was asked to draw.
class CountingRenderer final : public platform::Renderer {
 public:
  int frames = 0;
  void RenderFrame(Engine&) override { ++frames; }
};

TEST(Services, AnEngineMadeWithNoneRunsOnTheNullOnes) {
  Engine engine(Bare());
  engine.prefs().SetInt("k", 1);
  EXPECT_EQ(engine.prefs().GetInt("k"), 1) << "an in-memory store";
  EXPECT_EQ(engine.system().language(), "en") << "no device language: English";
  engine.system().OpenUrl("https://example.com/");
  EXPECT_EQ(engine.system().openedUrls(), (std::vector<std::string>{"https://example.com/"}));
  for (auto& line : engine.log().lines()) EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
  engine.RunFrames(3);  // the null renderer draws nothing and needs nothing
  EXPECT_GT(engine.system().LocalTicks(), 0) << "the real clock";
}

struct LanguageCase {
  const char* name;
  // An empty string here leaves the choice to the device; an empty device string means it knows no
  // language.
  const char* option;
  const char* device;
  const char* expected;
};

class DeviceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DeviceLanguage, TheOptionBeatsTheDeviceAndEnglishIsTheLastWord) {
  std::vector<std::string> opened;
  EngineOptions o = Bare();
  o.language = GetParam().option;
  o.system = std::make_unique<FakeDevice>(GetParam().device, &opened, false);
  Engine engine(std::move(o));
  EXPECT_EQ(engine.system().language(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLanguage,
                         ::testing::Values(LanguageCase{"DeviceAlone", "", "ru", "ru"},
                                           LanguageCase{"OptionFirst", "en", "ru", "en"},
                                           LanguageCase{"LowerCased", "", "RU", "ru"},
                                           LanguageCase{"NeitherKnows", "", "", "en"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Services, ThePluggedDeviceOpensOnlyCheckedAddressesAndItsRefusalIsLogged) {
  std::vector<std::string> opened;
  EngineOptions o = Bare();
  o.system = std::make_unique<FakeDevice>("en", &opened, true);
  Engine engine(std::move(o));
  // This address has to be stopped before the device, which would have noted it even while
  // refusing.
  engine.system().OpenUrl("file:///etc/passwd");
  engine.system().OpenUrl("https://example.com/a");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a"}));
  EXPECT_TRUE(engine.log().Contains("could not open 'https://example.com/a': no browser"));
  EXPECT_EQ(engine.system().LocalTicks(), 5);
}

TEST(Services, ThePluggedRendererDrawsEachFrameUntilItIsSwappedOut) {
  // Declared before the engine, which holds a plain pointer to it, so it is destroyed last.
  CountingRenderer renderer;
  EngineOptions o = Bare();
  o.renderer = &renderer;
  Engine engine(std::move(o));
  engine.RunFrames(2);
  EXPECT_EQ(&engine.renderer(), &renderer);
  engine.SetRenderer(nullptr);  // back to drawing nothing
  engine.RunFrames(2);
  engine.SetRenderer(&renderer);
  engine.RunFrame();
  // Two frames before the swap and one after it make 3; drawing during the swap would give 5.
  EXPECT_EQ(renderer.frames, 3);
}

}  // namespace
