// Keeps to its layer: the app assembles the game.
#include "core/game_controller.h"
#include "ui/ui_manager.h"
