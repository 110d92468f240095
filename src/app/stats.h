// somersault stats: a short summary of the analytics log in the data folder.
#pragma once

#include <iosfwd>

#include "app/options.h"

namespace app {

// Reads <data>/analytics.jsonl.1 and <data>/analytics.jsonl (older first) and prints rounds
// and win rate per place, best flips, unlocks and adverts shown. Lines that cannot be read
// are counted and skipped. Returns the exit code (0; 1 when the folder cannot be read).
int RunStats(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
