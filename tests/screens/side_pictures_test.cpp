// Side screens drawn for real (offscreen GL), where the layout is the point: the trick
// chooser's mannequin, the rate prompt over the end-of-round card.
#include "game_frames.h"

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/prefs/pref_store.h"
#include "ui/ui_manager.h"
#include "ui/snap_scrolling.h"

namespace game {
namespace {

class SidePictures : public GameFrameTest {
 protected:
  // Pixels inside [x0, x1) x [y0, y1) (bottom-left origin) that differ clearly between two frames.
  static int Changed(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = At(a, {static_cast<float>(x), static_cast<float>(y)});
        const uint8_t* q = At(b, {static_cast<float>(x), static_cast<float>(y)});
        n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
      }
    return n;
  }
  // Relative luminance of an sRGB pixel, 0..1.
  static double Luminance(const uint8_t* p) {
    auto linear = [](uint8_t v) {
      const double c = v / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
  }
  // The contrast ratio between a label's ink and what it sits on, inside its rect: the most
  // common luminance there is the ground, the one farthest from it the ink.
  static double InkContrast(const Image& frame, const UiRect& r) {
    std::vector<double> lums;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
        lums.push_back(Luminance(At(frame, {static_cast<float>(x), static_cast<float>(y)})));
    if (lums.empty()) return 0;
    std::vector<double> sorted = lums;
    std::sort(sorted.begin(), sorted.end());
    const double ground = sorted[sorted.size() / 2];
    double ink = ground;
    for (double l : lums)
      if (std::abs(l - ground) > std::abs(ink - ground)) ink = l;
    return (std::max(ink, ground) + 0.05) / (std::min(ink, ground) + 0.05);
  }
  void Click(const std::string& path) {
    engine->world().FindByPath(path)->GetComponent<platform::Button>()->Click();
    engine->RunFrames(3);
  }
};

TEST_F(SidePictures, TheTrickListShowsTheSelectedTricksMannequinBetweenTheTitleAndTheList) {
  platform::MemoryPrefStore store;
  for (const char* key : {"ItemTrick1", "ItemTrick3"}) store.SetInt(key, 1);
  ASSERT_NO_FATAL_FAILURE(Start("en", &store));
  if (HasFatalFailure() || IsSkipped()) return;
  Click("Canvas/Menu/Characters");
  const Image characters = Frame();
  Click("Canvas/Chooser/Back");
  Click("Canvas/Menu/Tricks");
  const Image firstTrick = Frame();
  // The band of the world left between the title and the chooser's sheet.
  const int bandBottom = static_cast<int>(RectOf("Canvas/Chooser/Sheet").max.y) + 8;
  const int bandTop = static_cast<int>(RectOf("Canvas/Chooser/TrickTitle").min.y) - 8;
  ASSERT_GT(bandTop - bandBottom, 100);
  const int mannequin = Changed(characters, firstTrick, 0, bandBottom, kW, bandTop);
  EXPECT_GT(mannequin, 4000) << "pixels the trick list's mannequin covers above the list";
  // Another trick: another pose in the same place.
  auto& list = *engine->world().FindByPath("Canvas/Chooser/List/Content")->GetComponent<SnapScrolling>();
  list.content->SetAnchoredPosition({list.cellPositions[3].x, 0});
  engine->RunFrames(3);
  EXPECT_GT(Changed(firstTrick, Frame(), 0, bandBottom, kW, bandTop), 2000);
}

TEST_F(SidePictures, TheVersionTagReadsOnTheLightMenuAndOnTheDarkChooserSheet) {
  Start("en");
  if (HasFatalFailure() || IsSkipped()) return;
  const UiRect tag = RectOf("Canvas/Startup/Version/Label");
  ASSERT_GT(tag.width(), 20);
  const double onMenu = InkContrast(Frame(), tag);
  Click("Canvas/Menu/Characters");
  const double onChooser = InkContrast(Frame(), tag);
  // 4.5 : 1, what small text needs to be read easily.
  EXPECT_GE(onMenu, 4.5);
  EXPECT_GE(onChooser, 4.5);
}

TEST_F(SidePictures, TheRatePromptCoversTheCardAndItsLitStarsShowGoldAndItsUnlitOnesDark) {
  Start("en");
  if (HasFatalFailure() || IsSkipped()) return;
  // A round that ended on the target, as the landing leaves it.
  auto& controller = GameController::Instance();
  controller.SetState(GameState::Playing);
  UIManager::Instance().RefreshPanels();
  GameManager::Instance().roundFailed = false;
  controller.SetState(GameState::RoundOver);
  UIManager::Instance().RefreshPanels();
  engine->RunSeconds(engine->time().realTime() + UIManager::kGameOverDelay + 0.2);
  ASSERT_TRUE(Shown("Canvas/GameOver/Card/NextPlace/Rate"));
  Click("Canvas/GameOver/Card/NextPlace/Rate/Stars/Star3");
  const Image frame = Frame();
  // Retry's orange is nowhere at its own centre: the prompt is drawn over it.
  const UiRect retry = RectOf("Canvas/GameOver/Card/Restart");
  const platform::Color orange =
      engine->world().FindByPath("Canvas/GameOver/Card/Restart")->GetComponent<platform::UiImage>()->color();
  EXPECT_FALSE(Near(At(frame, retry.center()), orange, 40)) << Describe(At(frame, retry.center()));
  // Star 3 lit: gold (red and green well above blue); star 4 unlit: dark.
  const uint8_t* lit = At(frame, RectOf("Canvas/GameOver/Card/NextPlace/Rate/Stars/Star3").center());
  const uint8_t* unlit = At(frame, RectOf("Canvas/GameOver/Card/NextPlace/Rate/Stars/Star4").center());
  EXPECT_GT(lit[0], 200) << Describe(lit);
  EXPECT_GT(lit[1], 150) << Describe(lit);
  EXPECT_LT(lit[2], 110) << Describe(lit);
  EXPECT_LT(unlit[0] + unlit[1] + unlit[2], 120) << Describe(unlit);
}

}  // namespace
}  // namespace game
