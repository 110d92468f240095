/*
 * Checks that pictures survive a trip through PNG files and that failures leave a useful message
 * and no damaged file. The file tests build small pictures with Gradient, save and load them in a
 * folder of their own, and compare sizes and pixels. The last test stays in memory and checks only
 * the row flip.
 */
#include "platform/render/image.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

// The folder is named after the running test, so tests do not see each other's files. SetUp clears
// what an earlier run may have left but does not create the folder; a test that writes files
// directly must do that first.
class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("somersault-png-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// Red follows x and green follows y, so swapped axes or channels show up: pixel (4, 2) is 160,
// 100, 77, 251. Beyond width 7 or height 6 the byte values wrap round.
Image Gradient(int w, int h) {
  Image image{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.rgba.insert(image.rgba.end(), {uint8_t(x * 40), uint8_t(y * 50), 77, uint8_t(255 - x)});
  }
  return image;
}

TEST_F(PngTest, SavedPictureLoadsBackWithTheSameSizeAndPixels) {
  Image original = Gradient(5, 3);
  std::string error;
  // The folder does not exist yet: saving makes it.
  ASSERT_TRUE(SavePng(dir / "shots" / "a.png", original, &error)) << error;
  Image loaded;
  ASSERT_TRUE(LoadPng(dir / "shots" / "a.png", loaded, &error)) << error;
  EXPECT_EQ(loaded.width, 5);
  EXPECT_EQ(loaded.height, 3);
  EXPECT_EQ(loaded.rgba, original.rgba);
  EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "a.png.tmp"));
}

TEST_F(PngTest, MissingOrDamagedFilesAreReportedByName) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "broken.png") << "\x89PNG but not really";
  for (const auto& path : {dir / "absent.png", dir / "broken.png"}) {
    Image out;
    std::string error;
    EXPECT_FALSE(LoadPng(path, out, &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST_F(PngTest, EmptyOrInconsistentPictureIsNotWritten) {
  std::string error;
  EXPECT_FALSE(SavePng(dir / "empty.png", Image{}, &error));
  EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
  // A 4 by 4 picture needs 64 bytes of RGBA and this one has 10.
  EXPECT_FALSE(SavePng(dir / "short.png", Image{4, 4, std::vector<uint8_t>(10)}, &error));
  EXPECT_FALSE(std::filesystem::exists(dir / "short.png"));
}

TEST_F(PngTest, FailedSaveKeepsThePreviousFile) {
  std::string error;
  ASSERT_TRUE(SavePng(dir / "keep.png", Gradient(2, 2), &error)) << error;
  // A folder where the temporary file would go makes the write fail.
  std::filesystem::create_directories(dir / "keep.png.tmp");
  EXPECT_FALSE(SavePng(dir / "keep.png", Gradient(3, 3), &error));
  Image loaded;
  ASSERT_TRUE(LoadPng(dir / "keep.png", loaded, &error)) << error;
  // The refused picture was 3 wide, so a width of 2 shows the earlier file is still there.
  EXPECT_EQ(loaded.width, 2);
}

TEST(ImageTest, FlipRowsReversesTheRowOrder) {
  Image image = Gradient(2, 3);
  Image flipped = image;
  FlipRows(flipped);
  // Green is 50 per row, so 0, 50, 100 must become 100, 50, 0; the middle row stays put.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(flipped.Pixel(1, y)[1], image.Pixel(1, 2 - y)[1]);
  FlipRows(flipped);
  EXPECT_EQ(flipped.rgba, image.rgba);
}

}  // namespace
}  // namespace platform
