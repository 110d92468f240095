// The command line of `somersault`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/log.h"

namespace app {

struct Options {
  enum class Command { Play, Prefs, RenderPictures, Help };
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
  std::optional<int> round;         // start a round at this place
  std::filesystem::path trace;      // CSV, one row per frame
  std::optional<int> botRounds;
  unsigned long long seed = 1;
  platform::LogLevel logLevel = platform::LogLevel::Info;  // what the log prints

  // prefs list|get KEY|set KEY INT|delete KEY
  std::vector<std::string> prefsArgs;
  // render-pictures DIR
  std::filesystem::path picturesDir;
};

// Parses argv; on a fault returns nothing and sets *error to one line naming it.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);
std::string UsageText();

// $XDG_DATA_HOME/somersault, else ~/.local/share/somersault.
std::filesystem::path DefaultDataDir();

}  // namespace app
