// The success map: the grid played through the real frame loop, the text map, the picture,
// and the command that prints and writes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/sweep.h"
#include "platform/render/font.h"
#include "platform/render/image.h"
#include "testing/fixture.h"

namespace {

using app::RoundEnd;
using app::SweepMap;
using app::SweepRound;
using testing::HasSubstr;

app::SweepSource MainScene() {
  app::SweepSource source;
  source.assetsDir = testing_support::AssetsDir();
  return source;
}

// The harbour's demo crouch hold with no hold in the air and with the demo's 1.1 s.
app::SweepSettings HarbourDemoColumn(int jobs) {
  app::SweepSettings s;
  s.place = 1;
  s.crouch = {0.65, 0.65, 0.05};
  s.air = {0, 1.1, 1.1};
  s.jobs = jobs;
  return s;
}

TEST(Sweep, PlaysEveryCellWithEveryCharacterTheSameWhateverTheNumberOfWorkers) {
  std::vector<std::pair<int, int>> progress;
  app::SweepFault fault;
  auto one = app::Sweep(MainScene(), HarbourDemoColumn(1), [&](int done, int total) { progress.emplace_back(done, total); },
                        &fault);
  ASSERT_TRUE(one) << fault.message;
  ASSERT_EQ(one->characters, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(one->rounds.size(), 8u);
  EXPECT_EQ(one->placeName, "Place 1 Harbour");
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("character " + std::to_string(k));
    EXPECT_EQ(one->At(0, 1, k).end, RoundEnd::Win) << "the demo's timing lands on the target";
    EXPECT_GE(one->At(0, 1, k).flips, 1);
    EXPECT_NE(one->At(0, 0, k).end, RoundEnd::Win) << "no spin in the air: not enough turn";
    EXPECT_NE(one->At(0, 0, k).end, RoundEnd::Unfinished);
  }
  ASSERT_EQ(progress.size(), 8u);
  EXPECT_EQ(progress.back(), std::make_pair(8, 8));

  auto three = app::Sweep(MainScene(), HarbourDemoColumn(3), {}, &fault);
  ASSERT_TRUE(three) << fault.message;
  for (size_t i = 0; i < one->rounds.size(); ++i) {
    EXPECT_EQ(three->rounds[i].end, one->rounds[i].end) << "round " << i;
    EXPECT_EQ(three->rounds[i].flips, one->rounds[i].flips) << "round " << i;
  }
}

TEST(Sweep, APlaceOrACharacterTheSceneLacksIsRefused) {
  struct Case {
    int place;
    std::optional<int> character;
    const char* named;
  };
  for (const Case& c : {Case{6, std::nullopt, "--sweep 6: the scene 'main' has places 0 to 5"},
                        Case{0, 4, "--character 4: the scene 'main' has characters 0 to 3"}}) {
    SCOPED_TRACE(c.named);
    app::SweepSettings s = HarbourDemoColumn(1);
    s.place = c.place;
    s.character = c.character;
    app::SweepFault fault;
    EXPECT_FALSE(app::Sweep(MainScene(), s, {}, &fault));
    EXPECT_EQ(fault.exitCode, 2);
    EXPECT_EQ(fault.message, c.named);
  }
}

// A map made by hand: three crouch holds x four air holds, two characters.
SweepMap Handmade() {
  SweepMap map;
  map.settings.place = 2;
  map.settings.crouch = {0.5, 1.5, 0.5};
  map.settings.air = {0, 0.3, 0.1};
  map.placeName = "Place 2 Beach";
  map.characters = {0, 1};
  const SweepRound win1{RoundEnd::Win, 1}, win2{RoundEnd::Win, 2}, win12{RoundEnd::Win, 12}, fall{RoundEnd::Fall, 0},
      ground{RoundEnd::Ground, 0}, stuck{RoundEnd::Unfinished, 0};
  // Row by row, cell by cell, the two characters of each cell.
  map.rounds = {fall, fall,   ground, fall,  win1,  fall,   win2, win1,   // 0.5
                win2, win2,   win12, win12, stuck, win1,   fall, ground,  // 1.0
                fall, fall,   fall,  fall,  fall,  fall,   fall, fall};   // 1.5
  return map;
}

TEST(TextMap, OneMarkACellAKeyAndTheWinningCells) {
  std::string text = app::TextMap(Handmade());
  EXPECT_THAT(text, HasSubstr("Success map of place 2 (Place 2 Beach), characters 0 to 1, trick 0\n"));
  EXPECT_THAT(text, HasSubstr("\n0.50   ._~1\n")) << text;
  EXPECT_THAT(text, HasSubstr("\n1.00   2+?_\n")) << text;
  EXPECT_THAT(text, HasSubstr("\n1.50   ....\n")) << text;
  EXPECT_THAT(text, HasSubstr("Winning cells: 3 of 12 (1 with 1 flip, 1 with 2 flips, 1 with 12 flips); "
                              "crouch 0.50 to 1.00 s, air 0.00 to 0.30 s."));
  EXPECT_THAT(text, HasSubstr("Winnable with a crouch hold between 0.5 and 1.5 s: yes."));
  EXPECT_THAT(text, HasSubstr("~ some characters land on the target; _ upright on the ground; . a fall; ? no end"));
}

TEST(TextMap, SaysSoWhenNoCellInTheMiddleCrouchHoldsWins) {
  SweepMap map = Handmade();
  map.settings.crouch = {0.2, 2.2, 1.0};  // rows at 0.2, 1.2 and 2.2 s
  for (auto& r : map.rounds) r = {RoundEnd::Fall, 0};
  map.rounds[0] = map.rounds[1] = {RoundEnd::Win, 1};  // one cell of the 0.2 s row
  std::string text = app::TextMap(map);
  EXPECT_THAT(text, HasSubstr("Winning cells: 1 of 12"));
  EXPECT_THAT(text, HasSubstr("between 0.5 and 1.5 s: no."));
}

struct Pixel {
  int r, g, b;
};
Pixel At(const platform::Image& image, int x, int y) {
  const uint8_t* p = image.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

// The middle of cell (crouch, air) in the picture: the cells are found by scanning for the
// grid's known colours rather than by copying the layout.
TEST(SuccessPicture, ColoursEachKindOfCellAndLettersTheAxesAndTheKey) {
  std::string error;
  std::vector<char32_t> ascii;
  for (char32_t c = 32; c <= 126; ++c) ascii.push_back(c);
  auto font = platform::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &error, ascii);
  ASSERT_TRUE(font) << error;
  SweepMap map = Handmade();
  platform::Image lettered = app::DrawSuccessMap(map, font.get());
  platform::Image plain = app::DrawSuccessMap(map, nullptr);
  ASSERT_EQ(lettered.width, plain.width);
  ASSERT_EQ(lettered.height, plain.height);
  ASSERT_GE(lettered.width, 600);

  // Walk the picture's rows to find the cells: the first row with the fall colour.
  auto isFall = [](Pixel p) { return p.r == 221 && p.g == 217 && p.b == 209; };
  int firstX = -1, firstY = -1;
  for (int y = 0; y < plain.height && firstY < 0; ++y)
    for (int x = 0; x < plain.width; ++x)
      if (isFall(At(plain, x, y))) {
        firstX = x, firstY = y;
        break;
      }
  ASSERT_GE(firstY, 0) << "no cell with the fall colour";
  int cell = 0;
  while (isFall(At(plain, firstX + cell, firstY))) ++cell;
  cell += 1;  // the hairline between cells
  ASSERT_GE(cell, 8);
  auto centre = [&](int crouch, int air) {
    return At(plain, firstX + air * cell + cell / 2, firstY + crouch * cell + cell / 2);
  };
  auto green = [](Pixel p) { return p.g > p.r + 30 && p.g > p.b + 30; };
  EXPECT_TRUE(isFall(centre(0, 0)));
  Pixel ground = centre(0, 1), some = centre(0, 2), win1 = centre(0, 3), win2 = centre(1, 0), win12 = centre(1, 1),
        stuck = centre(1, 2);
  EXPECT_TRUE(ground.b > ground.r + 40) << "upright on the ground is blue";
  EXPECT_TRUE(some.r > some.b + 80 && some.g > some.b + 60) << "some wins are amber";
  EXPECT_TRUE(green(win1) && green(win2) && green(win12)) << "wins are green";
  EXPECT_GT(win1.g, win2.g) << "more flips, darker green";
  EXPECT_GT(win2.g, win12.g);
  EXPECT_TRUE(stuck.r > 150 && stuck.b > 150 && stuck.g < 100) << "no end is magenta";
  EXPECT_TRUE(isFall(centre(2, 3)));

  // Lettering: the title band, the air axis below the cells and the key differ only with a font.
  auto inked = [](const platform::Image& image, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < image.width; ++x) n += At(image, x, y).r < 120;
    return n;
  };
  const int belowCells = firstY + 3 * cell;
  EXPECT_GT(inked(lettered, 0, firstY / 2), 200) << "a title";
  EXPECT_EQ(inked(plain, 0, firstY / 2), 0);
  EXPECT_GT(inked(lettered, belowCells, belowCells + 60), 100) << "air hold labels";
  EXPECT_GT(inked(lettered, belowCells + 60, lettered.height), 200) << "the key";
}

}  // namespace
