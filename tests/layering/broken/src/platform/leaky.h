// Breaks: the engine includes game code.
#include "core/game_controller.h"
