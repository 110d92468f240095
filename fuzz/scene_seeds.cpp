// Seeds for the scene fuzzer from the game's own scene and template files: each file as it
// stands (compact), and every object in it, at any depth, as a scene of its own when that
// stays small. Small seeds keep the fuzzer fast (an input the size of a whole template builds
// hundreds of objects per run) while every component and field the game uses is in one.
//   fuzz_scene_seeds OUTDIR MAXBYTES FILE...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;

void Write(const std::filesystem::path& dir, const std::string& text, size_t maxBytes) {
  if (text.size() > maxBytes) return;
  char name[32];
  std::snprintf(name, sizeof name, "seed-%016zx", std::hash<std::string>{}(text));
  std::ofstream(dir / name, std::ios::binary) << text;
}

void EachObject(const json& objects, const std::function<void(const json&)>& visit) {
  if (!objects.is_array()) return;
  for (const json& o : objects) {
    visit(o);
    if (o.is_object() && o.contains("children")) EachObject(o["children"], visit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fuzz_scene_seeds OUTDIR MAXBYTES FILE...\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const size_t maxBytes = std::strtoul(argv[2], nullptr, 10);
  int status = 0;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const json file = json::parse(text.str(), nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
      std::cerr << argv[i] << ": not a scene file\n";
      status = 1;
      continue;
    }
    Write(dir, file.dump(), maxBytes);
    EachObject(file.value("objects", json::array()), [&](const json& object) {
      Write(dir, json{{"objects", json::array({object})}}.dump(), maxBytes);
      if (object.is_object() && object.contains("children")) {
        json alone = object;
        alone.erase("children");
        Write(dir, json{{"objects", json::array({alone})}}.dump(), maxBytes);
      }
    });
  }
  return status;
}
