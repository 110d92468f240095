// The success map of a place: a grid of crouch hold x air hold, every cell a round played
// headless through the real frame loop the way the bot plays it (pointer presses at the
// middle of the screen), each in a fresh engine with a fresh in-memory store, by every
// character or by one. Cells are spread over worker processes; each round is on its own
// engine, so the map is the same whatever the number of workers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/render/image.h"

namespace platform {
class Font;
}

namespace app {

enum class RoundEnd : uint8_t {
  Win,         // upright on the target
  Ground,      // upright, but on the ground
  Fall,        // a ragdoll
  Unfinished,  // no end within the round limit
};

struct SweepRound {
  RoundEnd end = RoundEnd::Unfinished;
  int flips = 0;
};

// Where the rounds are played.
struct SweepSource {
  std::filesystem::path assetsDir;
  std::vector<std::filesystem::path> extraSceneDirs;
  std::string scene = "main";
};

struct SweepSettings {
  int place = 0;
  std::optional<int> character;  // empty: every character of the scene
  int trick = 0;
  HoldRange crouch{0.2, 1.8, 0.05};
  HoldRange air{0, 2.5, 0.05};
  double pressAt = 0.5;    // seconds into the round: the first press
  double airGap = 0.1;     // seconds from the release to the press in the air
  double roundLimit = 12;  // seconds after the press with no end: unfinished
  int jobs = 0;            // worker processes; 0: one per core
};

struct SweepMap {
  SweepSettings settings;
  std::string placeName;        // the place's object in the scene, e.g. "Place 0 Garden"
  std::vector<int> characters;  // the characters played, in order
  // One per cell and character: [(crouch * air.Count() + air) * characters.size() + k].
  std::vector<SweepRound> rounds;

  int crouchCount() const { return settings.crouch.Count(); }
  int airCount() const { return settings.air.Count(); }
  const SweepRound& At(int crouch, int air, size_t k) const {
    return rounds[(static_cast<size_t>(crouch) * static_cast<size_t>(airCount()) + static_cast<size_t>(air)) *
                      characters.size() +
                  k];
  }
};

// A cell across the characters played.
struct SweepCell {
  int wins = 0;                        // characters that land upright on the target
  int fewestFlips = 0, mostFlips = 0;  // flips among those wins
  bool ground = false;                 // some character lands upright on the ground
  bool unfinished = false;             // some round never ended
  bool AllWin(size_t characters) const { return wins > 0 && static_cast<size_t>(wins) == characters; }
};
SweepCell Summarise(const SweepMap& map, int crouch, int air);

// Plays the grid. Progress reports (rounds done, rounds in all) come in the calling process.
// A place or character the scene lacks is refused (exit code 2); a scene that cannot be
// played, or a worker that stops, is a fault (exit code 1). On either, nothing and a message.
struct SweepFault {
  int exitCode = 1;
  std::string message;
};
std::optional<SweepMap> Sweep(const SweepSource& source, const SweepSettings& settings,
                              const std::function<void(int, int)>& progress, SweepFault* fault);

// The compact map for a terminal: one character a cell, crouch holds down, air holds
// across, a key and a summary of the winning cells.
std::string TextMap(const SweepMap& map);

// The map as a picture: coloured cells (wins shaded and numbered by their flips), axes in
// seconds, a title and a colour key. Without a font it has no lettering.
platform::Image DrawSuccessMap(const SweepMap& map, const platform::Font* font);

// somersault --sweep PLACE: progress on err, the text map on out, the picture to --out or
// the data folder. Returns the exit code (0, 1 a fault, 2 a place or character the game lacks).
int RunSweep(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
