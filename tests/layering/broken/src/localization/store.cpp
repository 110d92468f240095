// Breaks: SQLite straight from game code.
#include <sqlite3.h>
