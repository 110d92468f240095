// Breaks: Bullet straight from game code.
#include <btBulletDynamicsCommon.h>
