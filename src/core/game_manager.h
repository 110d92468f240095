// GameManager: what the scene offers (places, characters, landing figures) and what
// the player chose (character, trick, place, each persisted), and the placement of
// the chosen character at the chosen place. Also carries the round-failed flag that
// the landing writes and the end-of-round screen reads.
#pragma once

#include <vector>

#include "core/singleton.h"
#include "platform/scene/field_visitor.h"

namespace game {

class CameraController;

class GameManager : public Singleton<GameManager> {
 public:
  // One place a round can be played at.
  class Trikses {
   public:
    platform::Ref<platform::Transform> trickSpawn;  // world pose given to the character
    platform::Ref<platform::Transform> angles;      // world rotation given to the camera
    platform::Ref<platform::GameObject> target;     // inactive until a round is placed here
    // The place's own framing, given to the camera with the place's angles: metres the camera
    // stands back from the character (zero: the camera controller keeps its own), and the
    // vertical field of view in degrees (0: the camera keeps its own).
    platform::Vec3 followOffset{};
    float fieldOfView = 0;

    void Fields(platform::FieldVisitor& v) {
      v("trickSpawn", trickSpawn);
      v("angles", angles);
      v("target", target);
      v("followOffset", followOffset);
      v("fieldOfView", fieldOfView);
    }
  };

  std::vector<Trikses> trickPlaces;                         // in place-index order
  std::vector<platform::TemplateRef> characterTemplates;    // in character-index order
  platform::Ref<CameraController> cameraController;
  std::vector<platform::TemplateRef> landingFigureTemplates;  // one per character, same order
  // True when the round did not end upright on the target; written by the feet and the body.
  bool roundFailed = false;

  void Fields(platform::FieldVisitor& v) override;

  // Reads the chosen character, trick and place, places the character and hands it the
  // chosen trick.
  void Start() override;

  // Replaces any character placed before by the chosen one at the chosen place, points
  // the camera at it and shows the place's target. A stored index that no longer fits its
  // list (the lists were shortened) falls back to 0, with an error line; the store keeps it.
  void SpawnCharacter();
  // Hands the trick index to the animator of the active character tagged "Player".
  void ApplyTrickNumber();
  void SetSkinIndex(int value);
  void SetTrickIndex(int value);
  int PlaceIndex() const { return placeIndex; }
  int PlaceCount() const { return static_cast<int>(trickPlaces.size()); }
  // Past the last place wraps to 0; the value is persisted.
  void SetPlaceIndex(int value);
  // The landing figure of the chosen character (an empty ref when there is none).
  platform::TemplateRef LandingFigureTemplate();

  int SkinIndex() const { return skinIndex; }
  int TrickIndex() const { return trickIndex; }
  platform::GameObject* SpawnedCharacter() const { return spawnedCharacter.get(); }

 private:
  int placeIndex = 0;
  int skinIndex = 0;
  int trickIndex = 0;
  platform::Ref<platform::GameObject> spawnedCharacter;
};

}  // namespace game
