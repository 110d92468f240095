// Breaks: an engine test that reaches into the game.
#include "player/player_controller.h"
