// render-pictures: the chooser's pictures drawn by the game's renderer from its own
// character templates and trick poses.
#include "app/pictures.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/render/image.h"
#include "testing/fixture.h"

namespace app {
namespace {

using platform::Image;

Image Filled(int width, int height, std::initializer_list<uint8_t> rgba) {
  Image image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), rgba);
  return image;
}

TEST(DownsampleSeeThrough, AveragesBlocksAndUndoesTheBlendOverSeeThroughBlack) {
  // Left block: solid red. Right block: two of four pixels red, blended at half cover.
  Image doubled = Filled(4, 2, {0, 0, 0, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = doubled.Pixel(x, y);
      p[0] = 200, p[3] = 255;
    }
  for (int x : {2, 3}) {
    uint8_t* p = doubled.Pixel(x, 0);
    p[0] = 100, p[3] = 128;  // half covered: the colour arrives halved
  }
  Image half = DownsampleSeeThrough(doubled);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.Pixel(0, 0)[0], 200);
  EXPECT_EQ(half.Pixel(0, 0)[3], 255);
  EXPECT_NEAR(half.Pixel(1, 0)[0], 199, 2) << "the plain colour, not a darkened one";
  EXPECT_EQ(half.Pixel(1, 0)[3], 64);
}

TEST(DownsampleSeeThrough, EmptyStaysEmpty) {
  Image half = DownsampleSeeThrough(Filled(2, 2, {0, 0, 0, 0}));
  EXPECT_EQ(half.rgba, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// How many pixels of a picture differ clearly from its card, whose colour changes only
// from row to row (the left edge shows it).
int FigurePixels(const Image& image) {
  int n = 0;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* card = image.Pixel(0, y);
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.Pixel(x, y);
      n += std::abs(p[0] - card[0]) + std::abs(p[1] - card[1]) + std::abs(p[2] - card[2]) > 60;
    }
  }
  return n;
}

TEST(RenderPictures, EveryCharacterAndTrickGetsAFramedPictureOnItsCard) {
  testing_support::TempDir dir;
  Options options;
  options.command = Options::Command::RenderPictures;
  options.picturesDir = dir.path() / "pictures";
  options.assetsDir = testing_support::AssetsDir();
  std::ostringstream out, err;
  int code = RenderPictures(options, out, err);
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_EQ(err.str(), "") << "nothing went wrong on the way";
  std::vector<Image> characters;
  for (const char* kind : {"character", "trick"}) {
    int count = 0;
    for (int i = 0; std::filesystem::exists(options.picturesDir / (std::string(kind) + "-" + std::to_string(i) + ".png")); ++i) {
      Image picture;
      std::string error;
      auto file = options.picturesDir / (std::string(kind) + "-" + std::to_string(i) + ".png");
      ASSERT_TRUE(platform::LoadPng(file, picture, &error)) << error;
      ++count;
      EXPECT_EQ(picture.width, kPictureSize);
      EXPECT_EQ(picture.height, kPictureSize);
      // An opaque card, the same at both top corners, and the figure on a fair part of it.
      for (auto [x, y] : {std::pair{0, 0}, {kPictureSize - 1, 0}, {0, kPictureSize - 1}, {kPictureSize - 1, kPictureSize - 1}})
        EXPECT_EQ(picture.Pixel(x, y)[3], 255) << file << " corner " << x << ", " << y;
      EXPECT_EQ(std::vector<uint8_t>(picture.Pixel(0, 0), picture.Pixel(0, 0) + 4),
                std::vector<uint8_t>(picture.Pixel(kPictureSize - 1, 0), picture.Pixel(kPictureSize - 1, 0) + 4));
      const int drawn = FigurePixels(picture);
      EXPECT_GT(drawn, kPictureSize * kPictureSize / 25) << file;
      EXPECT_LT(drawn, kPictureSize * kPictureSize * 2 / 3) << file;
      if (std::string(kind) == "character") characters.push_back(std::move(picture));
    }
    EXPECT_GE(count, 2) << kind << " pictures";
  }
  // Each character looks like itself.
  for (size_t i = 1; i < characters.size(); ++i) EXPECT_NE(characters[i].rgba, characters[0].rgba) << i;
  EXPECT_NE(out.str().find("character-0.png"), std::string::npos) << "each file is named on the way";
}

TEST(RenderPictures, SceneWithoutAGameManagerIsRefusedWithItsName) {
  testing_support::TempDir dir;
  Options options;
  options.picturesDir = dir.path();
  options.assetsDir = testing_support::AssetsDir();
  options.scene = "no-such-scene";
  std::ostringstream out, err;
  EXPECT_EQ(RenderPictures(options, out, err), 1);
  EXPECT_NE(err.str().find("no-such-scene"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace app
