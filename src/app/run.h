// The program's commands: play (window or headless) and the store tool.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/options.h"

namespace platform {
class Engine;
}

namespace app {

// Plays: opens the store, loads the scene, runs headless or in a window.
// Returns the exit code: 0 done, 1 a fault (named on err).
int RunGame(const Options& options, std::ostream& out, std::ostream& err);

// Starts the loaded scene over in a round, as the retry button does: the place (when
// given) and the restart flag go through the game's own calls, so the scene's store prefix
// holds, and the scene is loaded again at once. A place the scene does not have is
// refused before anything is stored, with one line naming it.
enum class RoundStart { Started, Refused, LoadFailed };
RoundStart StartInRound(platform::Engine& engine, std::optional<int> place, std::string* error);

// somersault prefs list|get|set|delete
int RunPrefs(const Options& options, std::ostream& out, std::ostream& err);

// The assets folder: --assets, else "assets" beside the program, else the source tree's.
std::filesystem::path FindAssets(const Options& options);

}  // namespace app
