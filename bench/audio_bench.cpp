// Sound: the mixer's cost for one frame of audio (800 stereo frames, a 60 Hz frame at 48 kHz)
// with 8 and with every voice sounding at odd pitches, and whole rounds of the game headless
// with a sound output pulled every frame, counting heap allocations per frame (the game's code
// and the mixer together).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game_engine.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/input/script.h"
#include "platform/prefs/pref_store.h"
#include "testing/allocation_counter.h"
#include "testing/audio_device.h"

namespace {

constexpr int kFramesPerVideoFrame = 800;

platform::SoundClip Noise(int frames) {
  platform::SoundClip c;
  c.name = "noise";
  uint32_t s = 12345;
  for (int i = 0; i < frames; ++i) {
    s = s * 1664525u + 1013904223u;
    c.samples.push_back(static_cast<float>(s >> 8) / 16777216.0f * 0.2f - 0.1f);
  }
  return c;
}

void BM_MixerFrame(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  platform::Mixer mixer(48000);
  platform::SoundClip clip = Noise(48000);
  for (int v = 0; v < voices; ++v) {
    platform::MixerCommand play;
    play.kind = platform::MixerCommand::Kind::Play;
    play.voice = static_cast<platform::VoiceId>(v + 1);
    play.clip = &clip;
    play.params = {.volume = 0.3f, .pitch = 0.7f + 0.05f * static_cast<float>(v), .pan = 0.1f * static_cast<float>(v % 3), .loop = true};
    mixer.Post(play);
  }
  std::vector<float> out(2 * kFramesPerVideoFrame);
  mixer.Render(out.data(), kFramesPerVideoFrame);
  const long long before = testing_support::AllocationCount();
  int n = 0;
  for (auto _ : state) {
    // A pitch change each frame, as the spin's whoosh sends.
    platform::MixerCommand pitch;
    pitch.kind = platform::MixerCommand::Kind::SetPitch;
    pitch.voice = 1;
    pitch.value = 1 + 0.01f * static_cast<float>(n++ % 50);
    mixer.Post(pitch);
    mixer.Render(out.data(), kFramesPerVideoFrame);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(testing_support::AllocationCount() - before) / static_cast<double>(state.iterations()));
  state.counters["voices"] = mixer.activeVoices();
}
BENCHMARK(BM_MixerFrame)->Arg(8)->Arg(platform::Mixer::kVoices)->Unit(benchmark::kMicrosecond);

// The winning round of a place played from the press to the end-of-round card, 60 frames a
// second, the sound output pulled after every frame. Allocations are counted from the first
// frame of play (scene loads excluded) to the end.
void BM_Round(benchmark::State& state) {
  const int place = static_cast<int>(state.range(0));
  const bool sound = state.range(1) != 0;
  long long frames = 0, allocations = 0;
  testing_support::ManualAudioDevice* device = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    platform::EngineOptions o = bench_support::GameEngineOptions();
    auto store = std::make_unique<platform::MemoryPrefStore>();
    store->SetInt("RestartFlag", 1);
    store->SetInt("CurrentTrikPalaceNum", place);
    store->SetInt("GuideDone", 1);
    o.prefs = std::move(store);
    if (sound) {
      auto d = std::make_unique<testing_support::ManualAudioDevice>();
      device = d.get();
      o.audio = std::move(d);
    }
    auto engine = std::make_unique<platform::Engine>(std::move(o));
    std::string error;
    auto script = platform::InputScript::Load(
        std::string(SOMERSAULT_SOURCE_ASSETS) + "/demo/place-" + std::to_string(place) + ".txt", &error);
    if (!script || !engine->LoadScene("main", &error)) {
      std::fprintf(stderr, "audio_bench: %s\n", error.c_str());
      std::abort();
    }
    engine->SetScript(std::move(*script));
    engine->RunFrame();
    std::vector<float> buffer(2 * kFramesPerVideoFrame);
    if (sound) device->mixer()->Render(buffer.data(), kFramesPerVideoFrame);
    state.ResumeTiming();
    const long long before = testing_support::AllocationCount();
    for (int f = 0; f < 60 * 7; ++f) {
      engine->RunFrame();
      if (sound) device->mixer()->Render(buffer.data(), kFramesPerVideoFrame);
      ++frames;
    }
    allocations += testing_support::AllocationCount() - before;
    state.PauseTiming();
    if (engine->audio().playedCount() < 5) {
      std::fprintf(stderr, "audio_bench: the round made only %lld sounds\n",
                   static_cast<long long>(engine->audio().playedCount()));
      std::abort();
    }
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
  state.counters["frames"] = static_cast<double>(frames);
}
// Places 0 and 5, sound off (0) and on (1): the difference is what sound costs.
BENCHMARK(BM_Round)->ArgsProduct({{0, 5}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
