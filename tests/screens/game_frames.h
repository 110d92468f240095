// The game's frames drawn offscreen through the real renderer, for picture tests: the main
// scene on a 540 x 960 screen, past the start-up screen into the menu.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/register_game.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/render/image.h"
#include "platform/system/system.h"
#include "platform/ui/widgets.h"
#include "testing/fixture.h"
#include "testing/gl_context.h"

namespace game {

using platform::Image;
using platform::InputEvent;
using platform::UiRect;
using platform::Vec2;

constexpr int kW = 540, kH = 960;

class GameFrameTest : public ::testing::Test {
 protected:
  void Start(const std::string& language, platform::PrefStore* store = nullptr) {
    gl = &testing_support::SharedGl();
    ASSERT_TRUE(gl->renderer) << "no OpenGL context: " << gl->error;
    platform::EngineOptions o;
    o.assetsDir = testing_support::AssetsDir();
    o.dataDir = data.path();
    o.language = language;
    o.echoLog = false;
    o.screenSize = {kW, kH};
    o.registerGame = RegisterGameComponents;
    // The player has accepted the privacy policy, and no advert comes over the menu.
    o.prefs = testing_support::StoreWithConsent(store);
    o.adNetwork = std::make_unique<platform::NullAdNetwork>();
    engine = std::make_unique<platform::Engine>(std::move(o));
    testing_support::LoadOrFail(*engine, "main");
    // Past the start-up screen, into the menu.
    for (int i = 0; i < 600 && !Shown("Canvas/Menu"); ++i) engine->RunFrame();
    ASSERT_TRUE(Shown("Canvas/Menu")) << "the menu never showed";
  }
  void TearDown() override {
    if (engine) engine->SetRenderer(nullptr);
  }
  bool Shown(const std::string& path) {
    auto* o = engine->world().FindByPath(path);
    return o && o->activeInHierarchy();
  }
  UiRect RectOf(const std::string& path) {
    auto* o = engine->world().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    auto* rt = o ? o->GetComponent<platform::RectTransform>() : nullptr;
    return rt ? rt->ScreenRect() : UiRect{};
  }
  Image Frame() {
    Image image;
    EXPECT_TRUE(gl->renderer->RenderToImage(*engine, kW, kH, image));
    return image;
  }
  // x, y in pixels from the bottom-left, as the layout counts.
  static const uint8_t* At(const Image& image, Vec2 p) {
    int x = std::clamp(static_cast<int>(p.x), 0, image.width - 1);
    int y = std::clamp(static_cast<int>(p.y), 0, image.height - 1);
    return image.Pixel(x, image.height - 1 - y);
  }
  static bool Near(const uint8_t* p, platform::Color c, int tolerance) {
    auto close = [&](uint8_t v, float want) { return std::abs(v - static_cast<int>(want * 255 + 0.5f)) <= tolerance; };
    return close(p[0], c.r) && close(p[1], c.g) && close(p[2], c.b);
  }
  static std::string Describe(const uint8_t* p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
  }

  testing_support::GlContext* gl = nullptr;
  testing_support::TempDir data;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace game
