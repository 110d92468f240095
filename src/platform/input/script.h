// Scripted input timelines: the headless runs' fingers.
//
// One command a line, times in seconds from the start of the run:
//   at 1.0 down [X Y]         press the pointer (default: the screen centre)
//   at 1.8 up                 release it
//   at 1.0 hold 0.8 [X Y]     press now, release 0.8 s later
//   at 2.0 move X Y           move the pointer
//   at 3.0 key space [0.3]    press a key (held for the given seconds, else one frame)
//   at 4.0 click Canvas/Menu/Play        press and release on a widget's centre
//   at 4.0 drag Canvas/Chooser/List -300 0 0.4   drag from a widget's centre by (DX, DY) pixels
//   at 9.0 quit
// Blank lines and text after '#' are ignored.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace platform {

struct ScriptCommand {
  enum class Kind { Down, Up, Hold, Move, Key, Click, Drag, Quit };
  Kind kind = Kind::Down;
  double at = 0;          // seconds
  double duration = 0;    // hold, key, drag: seconds
  bool hasPosition = false;
  Vec2 position{};        // down, hold, move: pixels
  Vec2 delta{};           // drag: pixels
  Key key = Key::Unknown;  // key
  std::string text;       // key name, or object path for click and drag
  int line = 0;
};

class InputScript {
 public:
  // The latest time a line may give (its own time, and its end for hold, key and drag):
  // one day of play, in seconds. A run with a set length refuses lines that start after it.
  static constexpr double kMaxSeconds = 86400;

  // Parses a timeline; on a malformed line returns nothing and names the line (quoting at
  // most 80 bytes of it). Times past `runEnd` seconds (the run's length, when it has one)
  // are refused; positions and offsets must be finite pixels.
  static std::optional<InputScript> Parse(std::string_view text, const std::string& label, std::string* error,
                                          double runEnd = kMaxSeconds);
  static std::optional<InputScript> Load(const std::filesystem::path& file, std::string* error,
                                         double runEnd = kMaxSeconds);

  // Finds the screen point of a widget by object path (the UI's centre of it).
  using Locate = std::function<std::optional<Vec2>(std::string_view path)>;

  // Appends the events due by `now` (seconds of the script clock). Problems met
  // while playing (a path that names no visible widget) go to `problems`.
  void Emit(double now, Vec2 screenSize, const Locate& locate, std::vector<InputEvent>& out,
            std::vector<std::string>& problems);
  bool quitRequested() const { return quit_; }
  bool finished() const;
  // Time of the last command, seconds (the end of a drag or hold included).
  double endTime() const;
  const std::vector<ScriptCommand>& commands() const { return commands_; }

 private:
  struct Pending {
    double at;
    InputEvent event;
  };
  struct ActiveDrag {
    double start, end;
    Vec2 from, delta;
  };
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  std::vector<Pending> pending_;  // second halves of holds, keys and clicks
  std::vector<ActiveDrag> drags_;
  bool quit_ = false;
};

}  // namespace platform
