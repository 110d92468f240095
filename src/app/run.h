// The program's commands: play (window or headless) and the store tool.
#pragma once

#include <iosfwd>

#include "app/options.h"

namespace app {

// Plays: opens the store, loads the scene, runs headless or in a window.
// Returns the exit code: 0 done, 1 a fault (named on err).
int RunGame(const Options& options, std::ostream& out, std::ostream& err);

// somersault prefs list|get|set|delete
int RunPrefs(const Options& options, std::ostream& out, std::ostream& err);

// The assets folder: --assets, else "assets" beside the program, else the source tree's.
std::filesystem::path FindAssets(const Options& options);

}  // namespace app
