// LocElement: one row of the text table.
#pragma once

#include <string>

#include "platform/scene/field_visitor.h"

namespace game {

class LocElement {
 public:
  std::string key;      // compared exactly: case-sensitive
  std::string rusText;  // for a Russian device
  std::string engText;  // for every other device language

  void Fields(platform::FieldVisitor& v) {
    v("key", key);
    v("rusText", rusText);
    v("engText", engText);
  }
};

}  // namespace game
