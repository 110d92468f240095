// Keeps to its layer: core includes core and the engine.
#include "core/game_state.h"
#include "platform/object/signal.h"
#include <vector>
