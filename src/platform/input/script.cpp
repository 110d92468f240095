/*
 * Turns a text timeline into commands sorted by time, then plays them as input events. Parse stops
 * at the first bad line; Load reads a file and hands its text to Parse. Emit expects a clock that
 * moves forward: it walks the commands with next_ and keeps unfinished gestures in pending_ and
 * drags_, which later calls complete. The script is finished when all three are used up.
 */
#include "platform/input/script.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/numbers.h"
#include "platform/system/printable.h"

namespace platform {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Refuses infinities and NaN. A NaN time would slip through Parse's range checks, since
// comparisons with it are false, and would upset the sort.
bool Number(const std::string& s, double& out) {
  return ParseNumber(s, out) && std::isfinite(out);
}

// Pixels are floats: a number past ±3.4e38 would become an infinity.
bool Pixels(const std::string& s, float& out) {
  double d = 0;
  if (!Number(s, d) || std::fabs(d) > FLT_MAX) return false;
  out = static_cast<float>(d);
  return true;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& label, std::string* error,
                                              double runEnd) {
  const double limit = std::min(runEnd, kMaxSeconds);
  InputScript script;
  int lineNo = 0;
  size_t pos = 0;
  // The end of text is marked by pos going one past the size. For "a\nb" (size 3) pos runs 0, 2,
  // 4, and the loop ends.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    if (size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    auto w = Words(raw);
    if (w.empty()) continue;
    // Quotes the line with its '#' text already cut off. Returning nullopt lets each check below
    // leave Parse in one statement.
    auto fail = [&](const std::string& why) {
      if (error) *error = label + ":" + std::to_string(lineNo) + ": " + why + ": '" + Printable(raw) + "'";
      return std::nullopt;
    };
    ScriptCommand c;
    c.line = lineNo;
    if (w.size() < 3 || w[0] != "at") return fail("expected 'at SECONDS COMMAND ...'");
    if (!Number(w[1], c.at) || c.at < 0) return fail("'" + Printable(w[1], 40) + "' is not a time in seconds");
    const std::string& verb = w[2];
    auto number = [&](size_t i, double& out) { return i < w.size() && Number(w[i], out); };
    auto point = [&](size_t i, Vec2& out) { return i + 1 < w.size() && Pixels(w[i], out.x) && Pixels(w[i + 1], out.y); };
    // Accepts a line that ends before word i, or one with exactly two valid coordinates from
    // there. "hold 0.8 10" is refused: with i = 4 it has 5 words, not 4 or 6.
    auto optionalPoint = [&](size_t i) -> bool {
      if (w.size() == i) return true;
      if (w.size() != i + 2 || !point(i, c.position)) return false;
      c.hasPosition = true;
      return true;
    };
    if (verb == "down") {
      c.kind = ScriptCommand::Kind::Down;
      if (!optionalPoint(3)) return fail("expected 'down [X Y]'");
    } else if (verb == "up") {
      c.kind = ScriptCommand::Kind::Up;
      if (w.size() != 3) return fail("'up' takes nothing more");
    } else if (verb == "hold") {
      c.kind = ScriptCommand::Kind::Hold;
      if (!number(3, c.duration) || c.duration < 0 || !optionalPoint(4)) return fail("expected 'hold SECONDS [X Y]'");
    } else if (verb == "move") {
      c.kind = ScriptCommand::Kind::Move;
      // The size check is needed because optionalPoint alone would accept a bare "move".
      if (w.size() != 5 || !optionalPoint(3)) return fail("expected 'move X Y'");
    } else if (verb == "key") {
      c.kind = ScriptCommand::Kind::Key;
      if (w.size() < 4 || w.size() > 5) return fail("expected 'key NAME [SECONDS]'");
      c.key = KeyFromName(w[3]);
      if (c.key == Key::Unknown) return fail("unknown key '" + Printable(w[3], 40) + "' (a letter, a digit, space, return, escape, ...)");
      // Stores the table's spelling, so "SPACE" becomes "space".
      c.text = std::string(KeyName(c.key));
      if (w.size() == 5 && (!number(4, c.duration) || c.duration < 0)) return fail("expected 'key NAME [SECONDS]'");
    } else if (verb == "click") {
      c.kind = ScriptCommand::Kind::Click;
      if (w.size() != 4) return fail("expected 'click PATH'");
      c.text = w[3];
    } else if (verb == "drag") {
      c.kind = ScriptCommand::Kind::Drag;
      if (w.size() != 7 || !point(4, c.delta) || !number(6, c.duration) || c.duration < 0)
        return fail("expected 'drag PATH DX DY SECONDS'");
      c.text = w[3];
    } else if (verb == "quit") {
      c.kind = ScriptCommand::Kind::Quit;
      if (w.size() != 3) return fail("'quit' takes nothing more");
    } else {
      return fail("unknown command '" + Printable(verb, 40) + "'");
    }
    // Only the start time is held to the run's length; the end is checked separately against the
    // one-day cap.
    if (c.at > limit) return fail("time " + Seconds(c.at) + " is past the end of the run at " + Seconds(limit) + " s");
    // A hold may outlast a run that stops early, but no line outlasts a day of play.
    if (c.at + c.duration > kMaxSeconds)
      return fail("it lasts until " + Seconds(c.at + c.duration) + " s, past " + Seconds(kMaxSeconds) + " s");
    script.commands_.push_back(std::move(c));
  }
  // Emit stops at the first command not yet due, so the list must be in time order. The stable
  // sort keeps lines with equal times in the order they were written.
  std::stable_sort(script.commands_.begin(), script.commands_.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
  return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string* error, double runEnd) {
  std::error_code ec;
  // On some platforms a folder can be opened as a stream and yields no text, which Parse would
  // accept as an empty script.
  if (std::filesystem::is_directory(file, ec)) {
    if (error) *error = file.string() + ": is a folder, not a script";
    return std::nullopt;
  }
  std::ifstream in(file);
  if (!in) {
    if (error) *error = file.string() + ": cannot open the script";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string(), error, runEnd);
}

void InputScript::Emit(double now, Vec2 screenSize, const Locate& locate, std::vector<InputEvent>& out,
                       std::vector<std::string>& problems) {
  using K = InputEvent::Kind;
  Vec2 centre = screenSize * 0.5f;
  auto event = [](K kind, Vec2 p, Key key = Key::Unknown) {
    InputEvent e;
    e.kind = kind;
    e.position = p;
    e.key = key;
    return e;
  };
  // Second halves first: a release due now comes before a new press due now.
  auto flushPending = [&] {
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    // The small tolerance absorbs rounding in the clock: at 0.9999999999 a release due at 1.0
    // still fires.
    while (!pending_.empty() && pending_.front().at <= now + 1e-9) {
      out.push_back(pending_.front().event);
      pending_.erase(pending_.begin());
    }
  };
  flushPending();
  for (auto it = drags_.begin(); it != drags_.end();) {
    // A drag of no duration counts as complete, which also avoids dividing by zero. For a drag of
    // -300 pixels from 4.0 to 4.4, a call at 4.1 gives t = 0.25 and an offset of -75.
    double t = it->end > it->start ? (now - it->start) / (it->end - it->start) : 1.0;
    t = std::clamp(t, 0.0, 1.0);
    Vec2 p = it->from + it->delta * static_cast<float>(t);
    out.push_back(event(K::PointerMove, p));
    if (t >= 1.0) {
      out.push_back(event(K::PointerUp, p));
      it = drags_.erase(it);
    } else {
      ++it;
    }
  }
  // Runs after the drag loop, so a drag begun here first moves on the next call. A late call
  // catches up on every command that has come due.
  while (next_ < commands_.size() && commands_[next_].at <= now + 1e-9) {
    const ScriptCommand& c = commands_[next_++];
    Vec2 p = c.hasPosition ? c.position : centre;
    // Releases that come later always land in a later frame than their press.
    double later = std::max(c.at + c.duration, now + 1e-6);
    switch (c.kind) {
      case ScriptCommand::Kind::Down: out.push_back(event(K::PointerDown, p)); break;
      case ScriptCommand::Kind::Up: out.push_back(event(K::PointerUp, p)); break;
      case ScriptCommand::Kind::Move: out.push_back(event(K::PointerMove, p)); break;
      case ScriptCommand::Kind::Hold:
        out.push_back(event(K::PointerDown, p));
        pending_.push_back({later, event(K::PointerUp, p)});
        break;
      case ScriptCommand::Kind::Key:
        out.push_back(event(K::KeyDown, {}, c.key));
        pending_.push_back({later, event(K::KeyUp, {}, c.key)});
        break;
      case ScriptCommand::Kind::Click:
      case ScriptCommand::Kind::Drag: {
        // The path is looked up when the command is due, not when it is parsed, so it may name a
        // widget that appears during the run. Without a locate function the widget counts as not
        // found.
        std::optional<Vec2> at = locate ? locate(c.text) : std::nullopt;
        if (!at) {
          // A missing widget is reported and its command skipped; the rest of the timeline goes
          // on.
          problems.push_back("script line " + std::to_string(c.line) + ": no visible widget at '" + Printable(c.text) + "'");
          break;
        }
        out.push_back(event(K::PointerMove, *at));
        out.push_back(event(K::PointerDown, *at));
        if (c.kind == ScriptCommand::Kind::Click)
          pending_.push_back({now + 1e-6, event(K::PointerUp, *at)});
        else
          drags_.push_back({now, now + c.duration, *at, c.delta});
        break;
      }
      // Only sets a flag: other commands due in this call are still emitted.
      case ScriptCommand::Kind::Quit: quit_ = true; break;
    }
  }
}

bool InputScript::finished() const { return next_ >= commands_.size() && pending_.empty() && drags_.empty(); }

double InputScript::endTime() const {
  double end = 0;
  // Looks at every command because the last to start need not be the last to end: a hold of 5 s at
  // 1.0 outlasts a quit at 3.0.
  for (auto& c : commands_) end = std::max(end, c.at + c.duration);
  return end;
}

}  // namespace platform
