// Side screens drawn for real (offscreen GL), where the layout is the point: the trick
// chooser's mannequin, the rate prompt over the end-of-round card.
#include "game_frames.h"

#include "platform/prefs/pref_store.h"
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
  void Click(const std::string& path) {
    engine->world().FindByPath(path)->GetComponent<platform::Button>()->Click();
    engine->RunFrames(3);
  }
};

TEST_F(SidePictures, TheTrickListShowsTheSelectedTricksMannequinBetweenTheTitleAndTheList) {
  platform::MemoryPrefStore store;
  for (const char* key : {"ItemTrick1", "ItemTrick3"}) store.SetInt(key, 1);
  Start("en", &store);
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

}  // namespace
}  // namespace game
