// LocalizationBase: the Russian/English text table that code asks for run-time texts.
//
// The table registers itself on creation in its engine's single-instance slots; the one
// created last is the one read, and GetText reads the current engine's table. GetText
// walks its rows in authored order and the first row with the key wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localization/loc_element.h"
#include "platform/object/object.h"

namespace game {

class LocalizationBase : public platform::Component {
 public:
  std::vector<LocElement> elements;

  void Fields(platform::FieldVisitor& v) override { v("elements", elements); }
  void Awake() override;

  // The text of `key` in the device language (Russian for "ru", English otherwise),
  // or nothing when no row has the key. With no table alive there is nothing either.
  static std::optional<std::string> GetText(std::string_view key);

  // True for the device languages that get the Russian texts.
  static bool IsRussian(std::string_view language) { return language == "ru"; }
};

}  // namespace game
