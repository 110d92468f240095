// Keeps to its layer: a local helper, not game code.
#include "ui_test_support.h"
#include "testing/fixture.h"
