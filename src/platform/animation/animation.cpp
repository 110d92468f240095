#include "platform/animation/animation.h"

namespace platform {

AnimationSystem::AnimationSystem(Engine& engine) : engine_(&engine) {}
AnimationSystem::~AnimationSystem() = default;
void AnimationSystem::Update(float) {}

}  // namespace platform
