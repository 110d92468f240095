// What a component is told when one of its colliders starts touching another.
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/object/ref.h"

namespace platform {

class Collider;
class GameObject;

struct Contact {
  Ref<Collider> other;         // the other collider; empty if it is gone since
  Ref<GameObject> otherObject; // the other collider's object
  std::string otherTag;        // that object's tag at the time of the contact
  Vec3 point{};                // a world point of the contact
  Vec3 normal{};               // world normal, pointing from the other collider to ours
  Vec3 relativeVelocity{};     // m/s, ours minus theirs (zero for triggers)
};

}  // namespace platform
