// The command line of `somersault`.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/simulated_network.h"
#include "platform/system/log.h"

namespace app {

// Evenly spaced seconds from `from` to `to` (both ends included when the steps meet it).
struct HoldRange {
  double from = 0, to = 0, step = 0.05;
  int Count() const;
  double At(int index) const;
};
// "FROM:TO:STEP" in seconds, 0 <= FROM <= TO, STEP > 0; false and one line naming the fault.
bool ParseHoldRange(const std::string& text, HoldRange& out, std::string* error);

struct Options {
  enum class Command { Play, Prefs, RenderPictures, Sweep, Stats, Help };
  Command command = Command::Play;

  bool headless = false;
  std::string scene = "main";
  std::filesystem::path dataDir;    // empty: the XDG data folder
  std::filesystem::path assetsDir;  // empty: the assets beside the program, else the source tree's
  std::string language;             // "ru", "en"; empty: the system's
  std::optional<long long> frames;
  std::optional<double> seconds;
  std::filesystem::path script;
  bool report = false;
  bool debugDraw = false;           // draw the scene's markers over the world
  std::optional<int> round;         // start a round at this place
  std::filesystem::path trace;      // CSV, one row per frame
  std::optional<int> botRounds;
  unsigned long long seed = 1;
  platform::LogLevel logLevel = platform::LogLevel::Info;  // what the log prints
  bool adsOff = false;                        // --ads off: no ad network at all
  platform::SimulatedAdSettings adSettings;   // --ads fill=F,latency=S,watch=S,fail=MESSAGE

  // prefs list|get KEY|set KEY INT|delete KEY
  std::vector<std::string> prefsArgs;
  // render-pictures DIR
  std::filesystem::path picturesDir;

  // --sweep PLACE: the success map of a place.
  int sweepPlace = 0;
  std::filesystem::path sweepOut;        // empty: sweep-place-N.png in the data folder
  std::optional<int> sweepCharacter;     // empty: every character
  int sweepTrick = 0;
  HoldRange sweepCrouch{0.2, 1.8, 0.05};  // seconds the crouch is held
  HoldRange sweepAir{0, 2.5, 0.05};       // seconds held in the air
  int sweepJobs = 0;                     // worker processes; 0: one per core
};

// Parses argv; on a fault returns nothing and sets *error to one line naming it.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);
std::string UsageText();

// $XDG_DATA_HOME/somersault, else ~/.local/share/somersault.
std::filesystem::path DefaultDataDir();
// The run's data folder: --data, else the default one.
std::filesystem::path DataDir(const Options& options);
// DataDir(options), made when missing; nothing, with one line on `err` naming the folder and
// the reason, when it cannot be made.
std::optional<std::filesystem::path> MakeDataDir(const Options& options, std::ostream& err);

}  // namespace app
