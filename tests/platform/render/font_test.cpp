// Text layout on the CPU: UTF-8 decoding, glyph coverage, measuring, alignment, wrapping.
#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

#include "testing/allocation_counter.h"

namespace platform {
namespace {

const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The name becomes the last part of the test's name, so it must be unique in the list and hold
// only letters and digits.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<char32_t> expected;
};

class Utf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Test, DecodesEveryCodePointAndReplacesBrokenBytes) {
  const auto& c = GetParam();
  std::vector<char32_t> got;
  // The loop has no step of its own: DecodeUtf8 moves pos past what it read. It must take at least
  // one byte even from broken input, or this would never end.
  for (size_t pos = 0; pos < c.bytes.size();) got.push_back(DecodeUtf8(c.bytes, pos));
  EXPECT_EQ(got, c.expected);
}

// Broken input is expected to cost one replacement per bad byte, and decoding picks up again at
// the next byte. C0 AF would come out as 0x2F, a slash in two bytes where one is enough, and ED A0
// 80 as 0xD800, half of a surrogate pair; both are refused, giving two and three replacements. The
// letter after an escape is z because a hex escape swallows any hex digits that follow it: "\x80a"
// would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    ::testing::Values(DecodeCase{"Ascii", "Hi!", {'H', 'i', '!'}},
                      DecodeCase{"Cyrillic", "Пё", {0x41F, 0x451}},
                      DecodeCase{"ThreeBytes", "—…", {0x2014, 0x2026}},
                      DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", {0x1F600}},
                      DecodeCase{"CutSequenceAtTheEnd", "a\xD0", {'a', kReplacementCharacter}},
                      DecodeCase{"StrayContinuationByte", "\x80z", {kReplacementCharacter, 'z'}},
                      DecodeCase{"LeadWithoutContinuation", "\xD0z", {kReplacementCharacter, 'z'}},
                      DecodeCase{"OverlongSlash", "\xC0\xAF", {kReplacementCharacter, kReplacementCharacter}},
                      DecodeCase{"Surrogate", "\xED\xA0\x80",
                                 {kReplacementCharacter, kReplacementCharacter, kReplacementCharacter}}),
    [](const auto& test) { return std::string(test.param.name); });

// One font is loaded for the whole suite and shared by its tests, so a test must leave it
// unchanged. SetUpTestSuite takes the raw pointer out of its owner, which makes TearDownTestSuite
// responsible for deleting it.
class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font = Font::Load(kRegular, &error).release();
    ASSERT_NE(font, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete font;
    font = nullptr;
  }
  static Font* font;
};
Font* FontTest::font = nullptr;

TEST_F(FontTest, HasTheLatinCyrillicAndPunctuationGlyphsTheTextsUse) {
  // Going through a u32string leaves out the literal's closing zero, which a loop over the bare
  // array would check as a character too.
  for (char32_t c : std::u32string(U"AZaz09!?«»—–…№ЁёАяЂџ")) EXPECT_TRUE(font->HasGlyph(c)) << "U+" << std::hex << static_cast<uint32_t>(c);
  // The missing-character test below depends on this code point having no glyph.
  EXPECT_FALSE(font->HasGlyph(0x4E00));
}

TEST_F(FontTest, AtlasHoldsADistanceFieldOfEveryGlyph) {
  // One element per texel, which the row * width + column index at the end of this test relies on.
  ASSERT_EQ(font->Atlas().size(), static_cast<size_t>(font->AtlasWidth()) * font->AtlasHeight());
  std::vector<GlyphQuad> quads;
  font->Layout("Ж", {0, 0}, Font::kBakeSize, TextAlign::Left, VerticalAlign::Bottom, quads);
  ASSERT_EQ(quads.size(), 1u);
  // The middle of the glyph's area is inside the letter (the stem of Ж).
  int x = static_cast<int>((quads[0].uvMin.x + quads[0].uvMax.x) * 0.5f * font->AtlasWidth());
  int y = static_cast<int>((quads[0].uvMin.y + quads[0].uvMax.y) * 0.5f * font->AtlasHeight());
  // The atlas is a distance field, not a picture of the letter: values above the middle of the
  // byte range count as inside the shape.
  EXPECT_GT(font->Atlas()[static_cast<size_t>(y) * font->AtlasWidth() + x], 128);
}

TEST_F(FontTest, MeasureGrowsWithTextSizeAndLines) {
  EXPECT_EQ(font->Measure("", 30), Vec2(0, 0));
  Vec2 one = font->Measure("Игра", 30);
  EXPECT_GT(one.x, font->Measure("Игр", 30).x);
  EXPECT_NEAR(font->Measure("Игра", 60).x, one.x * 2, 0.01f);
  Vec2 two = font->Measure("Игра\nИгра", 30);
  // The width is that of the widest line, not the sum, so a second equal line changes only the
  // height, by one LineHeight.
  EXPECT_FLOAT_EQ(two.x, one.x);
  EXPECT_NEAR(two.y, one.y + font->LineHeight(30), 0.01f);
}

TEST_F(FontTest, MissingCharactersTakeNoSpaceAndAreCounted) {
  std::vector<GlyphQuad> quads;
  // Layout returns how many characters had no glyph, here the two between and after the letters;
  // only a and b produce quads.
  EXPECT_EQ(font->Layout("a\u4E00b\u4E01", {0, 0}, 30, TextAlign::Left, VerticalAlign::Bottom, quads), 2);
  EXPECT_EQ(quads.size(), 2u);
  EXPECT_FLOAT_EQ(font->Measure("a\u4E00b", 30).x, font->Measure("ab", 30).x);
}

TEST_F(FontTest, LinesStackDownwardsFromTheAnchor) {
  std::vector<GlyphQuad> quads;
  font->Layout("A\nA", {100, 500}, 30, TextAlign::Left, VerticalAlign::Top, quads);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_LE(quads[0].max.y, 500);
  // Y grows upwards: the second line has the smaller y, so first minus second is a positive line
  // height.
  EXPECT_NEAR(quads[0].min.y - quads[1].min.y, font->LineHeight(30), 1.0f);
}

// Labels are measured and laid out every frame: into a list that already has room, that
// takes nothing from the heap, however many lines.
TEST_F(FontTest, MeasuringAndLayingOutIntoAReusedListAllocatesNothing) {
  std::vector<GlyphQuad> quads;
  const std::string_view text = "Best\n12 flips\n\nTap to play";
  font->Layout(text, {0, 0}, 30, TextAlign::Center, VerticalAlign::Middle, quads);
  const size_t glyphs = quads.size();
  // Counting starts after the first layout, which is the one allowed to grow the list. Anything
  // that allocates between here and the check would be counted against the font.
  const long long before = testing_support::AllocationCount();
  const Vec2 size = font->Measure(text, 30);
  // clear() drops the quads but keeps the capacity, so the second layout has room for the same
  // number of glyphs.
  quads.clear();
  font->Layout(text, {0, 0}, 30, TextAlign::Center, VerticalAlign::Middle, quads);
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
  EXPECT_EQ(quads.size(), glyphs);
  EXPECT_NEAR(size.y, font->Measure("A\nA\nA\nA", 30).y, 0.01f) << "four lines, the empty one too";
}

TEST_F(FontTest, CentredTextIsCentredOnTheAnchor) {
  std::vector<GlyphQuad> quads;
  font->Layout("OXO", {200, 100}, 40, TextAlign::Center, VerticalAlign::Middle, quads);
  ASSERT_EQ(quads.size(), 3u);
  float left = quads.front().min.x, right = quads.back().max.x;
  // The same letter stands at both ends, so the blank margins beside the outer glyphs nearly
  // balance and the middle of the drawn quads can stand for the middle of the text.
  EXPECT_NEAR((left + right) * 0.5f, 200, 2.0f);
}

TEST_F(FontTest, WrapKeepsEveryLineWithinTheWidthAndEveryWordInOrder) {
  const std::string text = "Приземлись ровно на цель, чтобы открыть следующее место";
  const float width = 200;
  std::string wrapped = font->Wrap(text, 24, width);
  std::string joined = wrapped;
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  // Each break takes the place of exactly one space, so turning breaks back into spaces must give
  // the original text, with no word lost, split or moved.
  EXPECT_EQ(joined, text);
  EXPECT_GT(std::count(wrapped.begin(), wrapped.end(), '\n'), 1);
  size_t start = 0;
  // The last line has no break after it: find gives npos, min cuts that to the size, and start
  // then passes the size and ends the loop. For "ab\nc" the lines are 0..2 and 3..4, then start is
  // 5.
  while (start <= wrapped.size()) {
    size_t end = std::min(wrapped.find('\n', start), wrapped.size());
    EXPECT_LE(font->Measure(wrapped.substr(start, end - start), 24).x, width) << wrapped.substr(start, end - start);
    start = end + 1;
  }
}

TEST_F(FontTest, WrapKeepsExistingBreaksAndLongWords) {
  EXPECT_EQ(font->Wrap("one\ntwo", 24, 1000), "one\ntwo");
  // A word wider than the limit is neither cut nor dropped; it gets a line to itself, and the
  // space after it becomes the break.
  EXPECT_EQ(font->Wrap("Достопримечательность a", 24, 50), "Достопримечательность\na");
  EXPECT_EQ(font->Wrap("", 24, 50), "");
}

TEST(FontLoadTest, MissingFileIsReportedByName) {
  std::string error;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
}

TEST(FontLoadTest, FileThatIsNotAFontIsReported) {
  const auto path = std::filesystem::temp_directory_path() / "somersault-not-a-font.ttf";
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before Load opens it.
  std::ofstream(path) << "definitely not a font";
  std::string error;
  EXPECT_EQ(Font::Load(path, &error), nullptr);
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace platform
