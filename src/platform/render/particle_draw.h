// Drawing particles: each live particle of every enabled ParticleSystem, projected through
// the frame's camera and drawn as a flat 2D shape over the scene, before the UI.
//
// Flat shapes cost one batched draw for hundreds of particles; the price is that they are
// not hidden behind scenery. Bursts are short and happen where the camera looks, so that
// reads as intended (confetti in front of the lens, dust around the feet).
#pragma once

#include "platform/math/math.h"

namespace platform {

class GlBackend;
class World;
struct SceneFrame;

// Where a world point lands on a picture of `size` (2D units, origin bottom-left), and how
// far in front of the camera it is (metres along the view). False behind the camera.
bool ProjectToScreen(const SceneFrame& frame, Vec3 world, Vec2 size, Vec2& screen, float& depth);

// The 2D units a length of `metres` covers, at `depth` metres in front of the camera.
float ScreenLength(const SceneFrame& frame, float metres, float depth, Vec2 size);

// Draws the particles in the current 2D space of `size` units. Returns how many were drawn.
int DrawParticles(GlBackend& backend, const World& world, const SceneFrame& frame, Vec2 size);

}  // namespace platform
