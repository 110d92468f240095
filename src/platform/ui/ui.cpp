#include "platform/ui/ui.h"

namespace platform {

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {}
UiSystem::~UiSystem() = default;
void UiSystem::ProcessInput(const Input&) {}
void UiSystem::Update(float) {}
std::optional<Vec2> UiSystem::LocateWidget(std::string_view) const { return std::nullopt; }

}  // namespace platform
