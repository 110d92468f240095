/*
 * Turns the stored skin, trick and place indices into a character standing in the scene. Start
 * loads the indices, spawns the character and then hands the trick to its animator, an order that
 * matters because the animator exists only after the spawn. The setters change and persist a
 * choice but spawn nothing, so a new skin or place shows only once SpawnCharacter runs again.
 */
#include "core/game_manager.h"

#include <string>

#include "core/save_manager.h"
#include "platform/animation/animation.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "player/camera_controller.h"

namespace game {

namespace {

// An index that no longer fits its list (the lists were shortened since it was stored)
// plays the first entry instead; the store keeps what it holds.
int Fitted(int index, size_t count, const char* key, platform::Log& log) {
  // The sign is tested first because a negative index cast to size_t would become a huge number.
  if (index >= 0 && static_cast<size_t>(index) < count) return index;
  log.Error(std::string(key) + " " + std::to_string(index) + " is outside the " + std::to_string(count) +
            " entries of the scene; using 0");
  return 0;
}

}  // namespace

void GameManager::Fields(platform::FieldVisitor& v) {
  v("trickPlaces", trickPlaces);
  v("characterTemplates", characterTemplates);
  v("cameraController", cameraController);
  v("landingFigureTemplates", landingFigureTemplates);
}

void GameManager::Start() {
  skinIndex = SaveManager::Get("CurrentSkinIndex", 0);
  trickIndex = SaveManager::Get("CurrentTrickIndex", 0);
  placeIndex = SaveManager::Get("CurrentTrikPalaceNum", 0);
  SpawnCharacter();
  // Retry and next place reload the scene: the new character flies the chosen trick.
  ApplyTrickNumber();
}

void GameManager::SpawnCharacter() {
  if (platform::GameObject* old = spawnedCharacter.get()) {
    // Out of the scene at once, so nothing started this frame finds it before it is gone.
    old->SetActive(false);
    Destroy(*old);
  }
  // The reference is emptied before the checks below, so after an early return SpawnedCharacter
  // gives null rather than the old figure.
  spawnedCharacter.Reset();
  platform::Log& log = engine().log();
  if (trickPlaces.empty() || characterTemplates.empty()) {
    log.Error("GameManager has no places or no characters: nothing to place");
    return;
  }
  // The corrected indices stay in the members, so later readers see the entry really used: a
  // stored 7 with 3 places becomes 0 here.
  placeIndex = Fitted(placeIndex, trickPlaces.size(), "CurrentTrikPalaceNum", log);
  skinIndex = Fitted(skinIndex, characterTemplates.size(), "CurrentSkinIndex", log);
  Trikses& place = trickPlaces[static_cast<size_t>(placeIndex)];
  const platform::TemplateRef& character = characterTemplates[static_cast<size_t>(skinIndex)];
  platform::Transform* spawn = place.trickSpawn.get();
  if (!character.asset || !spawn) {
    log.Error("GameManager: place " + std::to_string(placeIndex) + " or character " + std::to_string(skinIndex) +
              " is not set");
    return;
  }

  platform::GameObject* clone =
      engine().scenes().Instantiate(*character.asset, spawn->position(), spawn->rotation());
  if (!clone) return;  // the loader has logged why
  spawnedCharacter = clone;

  // The camera is optional, and a place overrides only what it sets: a missing angles object, a
  // zero offset or a zero field of view leaves the camera's own value.
  if (CameraController* camera = cameraController.get()) {
    if (platform::Transform* angles = place.angles.get()) camera->transform().SetRotation(angles->rotation());
    camera->followTarget = &clone->transform();
    if (place.followOffset != platform::Vec3{}) camera->followOffset = place.followOffset;
    platform::Camera* view = camera->viewCamera ? camera->viewCamera.get() : camera->gameObject().GetComponent<platform::Camera>();
    if (view && place.fieldOfView > 0) view->fieldOfView = place.fieldOfView;
  }
  // The body starts kinematic, so physics forces and gravity do not move the figure while it waits
  // at the spawn point.
  if (auto* body = clone->GetComponent<platform::Rigidbody>()) body->SetKinematic(true);
  if (platform::GameObject* target = place.target.get()) target->SetActive(true);
}

void GameManager::ApplyTrickNumber() {
  // The figure is looked up by tag, not through spawnedCharacter, which is why SpawnCharacter
  // deactivates the old one at once. With no match, or no animator, the call does nothing and
  // trickIndex keeps the choice.
  platform::GameObject* player = engine().world().FindWithTag("Player");
  if (!player) return;
  if (auto* animator = player->GetComponent<platform::Animator>()) animator->SetInteger("TrickNumber", trickIndex);
}

void GameManager::SetSkinIndex(int value) {
  skinIndex = value;
  ApplyTrickNumber();
  SaveManager::Set("CurrentSkinIndex", skinIndex);
}

void GameManager::SetTrickIndex(int value) {
  trickIndex = value;
  SaveManager::Set("CurrentTrickIndex", value);
  ApplyTrickNumber();
}

void GameManager::SetPlaceIndex(int value) {
  placeIndex = value;
  // The size is cast to int before subtracting, so an empty list gives -1 and not a huge unsigned
  // number. With 3 places, 3 wraps to 0; a negative value passes here and is caught by Fitted at
  // the next spawn.
  if (value > static_cast<int>(trickPlaces.size()) - 1) placeIndex = 0;
  SaveManager::Set("CurrentTrikPalaceNum", placeIndex);
}

platform::TemplateRef GameManager::LandingFigureTemplate() {
  if (landingFigureTemplates.empty()) {
    engine().log().Error("GameManager has no landing figures");
    return {};
  }
  // Fitted again because this list has its own length, which may be shorter than the character
  // list; skinIndex itself is left as it is.
  int index = Fitted(skinIndex, landingFigureTemplates.size(), "CurrentSkinIndex", engine().log());
  return landingFigureTemplates[static_cast<size_t>(index)];
}

}  // namespace game
