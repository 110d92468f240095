// Breaks: core calls up into the screen.
#include "ui/ui_manager.h"
