#include "app/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "app/register_game.h"
#include "app/run.h"
#include "app/window_runner.h"
#include "core/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/components.h"
#include "platform/render/image.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace app {

using platform::Vec3;

namespace {

// Camera: a narrow lens keeps the figure undistorted; seen from the front, a little to
// its right and above.
constexpr float kFieldOfView = 28;     // degrees
constexpr float kViewYaw = 205;        // degrees; 180 looks the figure in the face
// Tricks are about their shape, which reads best from nearer the side.
constexpr float kTrickViewYaw = 240;   // degrees
constexpr float kViewPitch = 8;        // degrees down
constexpr float kMargin = 1.08f;       // room around the figure's bounding sphere
// A trick is shown mid-turn, leaning back as it goes over.
constexpr float kTrickLean = -35;      // degrees about the figure's own X
// Drawn at twice the size and halved: smooth edges.
constexpr int kSupersample = 2;
// The chooser's cells are the pictures themselves: a character stands on a light card with
// a soft shadow at its feet, a trick flies on a dark one.
constexpr platform::Color kCharacterCardTop{0.975f, 0.96f, 0.935f, 1};
constexpr platform::Color kCharacterCardBottom{0.93f, 0.905f, 0.87f, 1};
constexpr platform::Color kTrickCardTop{0.165f, 0.225f, 0.295f, 1};
constexpr platform::Color kTrickCardBottom{0.105f, 0.15f, 0.205f, 1};
constexpr float kFeetShadowDarkness = 0.28f;  // 0..1 at the centre of the shadow

// Where the figure stands, in the picture: 0..1 across from the left and down from the top.
struct Feet {
  platform::Vec2 centre;
  float halfWidth = 0;  // share of the picture's width
};

std::unique_ptr<platform::Engine> MakePictureEngine(const Options& options) {
  platform::EngineOptions eo;
  eo.assetsDir = FindAssets(options);
  eo.language = options.language.empty() ? "en" : options.language;
  eo.echoLog = false;
  eo.screenSize = {static_cast<float>(kPictureSize * kSupersample), static_cast<float>(kPictureSize * kSupersample)};
  eo.registerGame = game::RegisterGameComponents;
  return std::make_unique<platform::Engine>(std::move(eo));
}

// The character templates of the scene's GameManager, by path.
bool CharacterTemplates(const Options& options, std::vector<std::string>& out, std::string* error) {
  auto engine = MakePictureEngine(options);
  if (!engine->LoadScene(options.scene, error)) return false;
  std::vector<game::GameManager*> managers;
  engine->world().FindAll(managers, /*includeInactive=*/true);
  if (managers.empty()) {
    *error = "scene '" + options.scene + "' has no GameManager, so no character templates";
    return false;
  }
  for (const auto& t : managers[0]->characterTemplates) out.push_back(t.path);
  if (out.empty()) *error = "the GameManager of scene '" + options.scene + "' lists no character templates";
  return !out.empty();
}

// The air state a trick number leads to: the target of the transition out of the jump that
// asks for that TrickNumber. Empty when the graph has no such trick.
std::string TrickState(const platform::AnimationGraph& graph, int trick) {
  const int parameter = graph.FindParameter("TrickNumber");
  if (parameter < 0 || graph.layers.empty()) return {};
  const auto& layer = graph.layers[0];
  for (const auto& t : layer.transitions) {
    for (const auto& c : t.conditions) {
      if (c.parameter == parameter && c.op == platform::AnimationGraph::Op::Equals &&
          static_cast<int>(c.value) == trick) {
        return layer.states[static_cast<size_t>(t.to)].name;
      }
    }
  }
  return {};
}

// Places the camera so the figure's bounding sphere fills the square picture.
Feet FrameFigure(platform::Engine& engine, platform::GameObject& camera, float yaw) {
  platform::SceneFrame frame;
  platform::GatherScene(engine.world(), 1, frame);
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const auto& m : frame.meshes) {
    lo = {std::min(lo.x, m.boundsMin.x), std::min(lo.y, m.boundsMin.y), std::min(lo.z, m.boundsMin.z)};
    hi = {std::max(hi.x, m.boundsMax.x), std::max(hi.y, m.boundsMax.y), std::max(hi.z, m.boundsMax.z)};
  }
  if (frame.meshes.empty()) lo = hi = Vec3{};
  const Vec3 centre = (lo + hi) * 0.5f;
  // Boxes around posed capsules are loose: the sphere around them is looser still, so
  // take the larger half-extent rather than the half-diagonal.
  const Vec3 half = (hi - lo) * 0.5f;
  const float radius = std::max({half.x, half.y, half.z, 0.1f}) * 1.15f;
  const float distance = radius / std::sin(kFieldOfView * 0.5f * platform::kDegToRad) * kMargin;
  const platform::Quat look = platform::Quat::Euler(kViewPitch, yaw, 0);
  const Vec3 eye = centre - look * Vec3::Forward() * distance;
  camera.transform().SetPositionAndRotation(eye, look);

  // The foot of the figure through the same lens.
  const platform::Mat4 view = platform::Mat4::TRS(eye, look, Vec3::One()).InverseAffine();
  const Vec3 ground = view.TransformPoint({centre.x, lo.y, centre.z});
  const float focal = 1.0f / std::tan(kFieldOfView * 0.5f * platform::kDegToRad);
  Feet feet;
  feet.centre = {0.5f + 0.5f * focal * ground.x / ground.z, 0.5f - 0.5f * focal * ground.y / ground.z};
  feet.halfWidth = 0.5f * focal * std::max(half.x, half.z) * 1.4f / ground.z;
  return feet;
}

platform::Color Mix(platform::Color a, platform::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Lays a see-through picture over a card: a vertical gradient, and a soft oval shadow at
// the feet when given.
void PlaceOnCard(platform::Image& picture, platform::Color top, platform::Color bottom, const Feet* feet) {
  const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const platform::Color row = Mix(top, bottom, static_cast<float>(y) / std::max(h - 1, 1.0f));
    for (int x = 0; x < picture.width; ++x) {
      float shade = 1;
      if (feet) {
        // An oval a third as tall as it is wide, fading smoothly to nothing at its rim.
        const float dx = (static_cast<float>(x) / w - feet->centre.x) / std::max(feet->halfWidth, 0.01f);
        const float dy = (static_cast<float>(y) / h - feet->centre.y) / std::max(feet->halfWidth * 0.3f, 0.005f);
        const float r2 = dx * dx + dy * dy;
        if (r2 < 1) shade = 1 - kFeetShadowDarkness * (1 - r2) * (1 - r2);
      }
      uint8_t* p = picture.Pixel(x, y);
      const float a = p[3] / 255.0f;
      const float card[3] = {row.r * shade, row.g * shade, row.b * shade};
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::clamp(p[c] * a + card[c] * 255 * (1 - a) + 0.5f, 0.0f, 255.0f));
      p[3] = 255;
    }
  }
}

}  // namespace

platform::Image DownsampleSeeThrough(const platform::Image& doubled) {
  platform::Image out;
  out.width = doubled.width / 2;
  out.height = doubled.height / 2;
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = doubled.Pixel(2 * x + dx, 2 * y + dy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      uint8_t* q = out.Pixel(x, y);
      const float alpha = sum[3] / 4;
      // The drawn colours are already weighted by coverage (blended over see-through black).
      for (int c = 0; c < 3; ++c)
        q[c] = alpha > 0 ? static_cast<uint8_t>(std::min(255.0f, sum[c] / 4 * 255 / alpha + 0.5f)) : 0;
      q[3] = static_cast<uint8_t>(alpha + 0.5f);
    }
  }
  return out;
}

int RenderPictures(const Options& options, std::ostream& out, std::ostream& err) {
  std::string error;
  std::vector<std::string> characters;
  if (!CharacterTemplates(options, characters, &error)) {
    err << "render-pictures: " << error << "\n";
    return 1;
  }
  platform::WindowOptions wo;
  wo.offscreen = true;  // a tool, not a game: never a window on the screen
  wo.width = wo.height = 64;
  wo.hidden = true;
  wo.vsync = false;
  auto window = GameWindow::Open(wo, &error);
  if (!window) {
    err << "render-pictures needs OpenGL: " << error << "\n";
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.picturesDir, ec);
  if (ec) {
    err << "render-pictures: cannot create " << options.picturesDir << ": " << ec.message() << "\n";
    return 1;
  }

  auto engine = MakePictureEngine(options);
  platform::GameObject& camera = engine->world().CreateObject("Picture Camera");
  camera.AddComponent<platform::Camera>().fieldOfView = kFieldOfView;
  platform::GameObject& sun = engine->world().CreateObject("Picture Light");
  auto& light = sun.AddComponent<platform::Light>();
  light.intensity = 1.05f;
  sun.transform().SetEulerAngles({40, 160, 0});
  const int side = kPictureSize * kSupersample;
  const platform::FrameLook look{.sky = false, .ui = false, .clear = {0, 0, 0, 0}};

  // Instantiates a template, poses it (`pose` may change its Animator), and saves the picture.
  auto picture = [&](const std::string& templatePath, const std::string& fileName, float yaw, bool standing,
                     const std::function<bool(platform::GameObject&, platform::Animator*)>& pose) {
    std::string why;
    auto tmpl = engine->scenes().GetTemplate(templatePath, &why);
    platform::GameObject* figure = tmpl ? engine->scenes().Instantiate(*tmpl, {}, platform::Quat::Identity(), nullptr, &why)
                                        : nullptr;
    if (!figure) {
      err << "render-pictures: " << why << "\n";
      return false;
    }
    auto* animator = figure->GetComponentInChildren<platform::Animator>();
    bool ok = pose(*figure, animator);
    if (ok) {
      // The animation stage alone: no physics, no game logic, just the pose.
      engine->animation().Update(0);
      const Feet feet = FrameFigure(*engine, camera, yaw);
      platform::Image doubled;
      ok = window->renderer().RenderToImage(*engine, side, side, doubled, look);
      platform::Image result = DownsampleSeeThrough(doubled);
      if (standing) {
        PlaceOnCard(result, kCharacterCardTop, kCharacterCardBottom, &feet);
      } else {
        PlaceOnCard(result, kTrickCardTop, kTrickCardBottom, nullptr);
      }
      std::filesystem::path file = options.picturesDir / fileName;
      if (ok && !platform::SavePng(file, result, &why)) {
        err << "render-pictures: " << why << "\n";
        ok = false;
      } else if (ok) {
        out << file.string() << "\n";
      }
    }
    engine->world().DestroyImmediate(*figure);
    return ok;
  };

  int failures = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    failures += !picture(characters[i], "character-" + std::to_string(i) + ".png", kViewYaw, true,
                         [](platform::GameObject&, platform::Animator*) { return true; });
  }
  // Tricks on the first character, numbered as the animation graph numbers them.
  for (int trick = 0;; ++trick) {
    std::string state;
    bool found = true;
    bool ok = picture(characters[0], "trick-" + std::to_string(trick) + ".png", kTrickViewYaw, false,
                      [&](platform::GameObject& figure, platform::Animator* animator) {
                        std::string why;
                        auto graph = animator ? engine->animation().LoadGraph(animator->graphPath().path, &why) : nullptr;
                        state = graph ? TrickState(*graph, trick) : "";
                        if (state.empty()) {
                          found = false;
                          return false;
                        }
                        animator->SetInteger("TrickNumber", trick);
                        animator->SetFloat("TrickMetr", 1);
                        animator->Play(state, 0, 0.5f);
                        figure.transform().SetLocalRotation(platform::Quat::Euler(kTrickLean, 0, 0));
                        return true;
                      });
    if (!found) {
      if (trick == 0) {
        err << "render-pictures: the first character's animation graph has no trick states\n";
        ++failures;
      }
      break;
    }
    failures += !ok;
  }
  for (const auto& line : engine->log().lines())
    if (line.level == platform::LogLevel::Error) err << "render-pictures: " << line.text << "\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace app
