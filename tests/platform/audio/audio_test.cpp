// The mixer, the WAV reader and the audio service, with a device the test pulls by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/system/log.h"
#include "testing/allocation_counter.h"
#include "testing/audio_device.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Audio;
using platform::Mixer;
using platform::MixerCommand;
using platform::SoundClip;

// Frames per second of the mixers in these tests. It turns frame counts into time: 480 frames are
// 10 ms.
constexpr int kRate = 48000;

using ManualDevice = testing_support::ManualAudioDevice;

// Sample i has the value i / frames, so an output sample tells which clip position it was read
// from: in a ramp of 1000, the value 0.25 means frame 250.
SoundClip Ramp(int frames, int rate = kRate) {
  SoundClip c;
  c.name = "ramp";
  c.sampleRate = rate;
  for (int i = 0; i < frames; ++i) c.samples.push_back(static_cast<float>(i) / static_cast<float>(frames));
  return c;
}

// With a flat clip, any change of level in the output comes from the mixer and not from the sound.
// Samples are interleaved, so there are frames * channels of them.
SoundClip Constant(int frames, float value, int channels = 1) {
  SoundClip c;
  c.name = "constant";
  c.channels = channels;
  c.samples.assign(static_cast<size_t>(frames * channels), value);
  return c;
}

// The command stores the clip's address, not its samples. The clip must be a variable that stays
// alive while the mixer may still play it, never a temporary.
MixerCommand PlayCommand(platform::VoiceId voice, const SoundClip& clip, platform::PlayParams params = {}) {
  MixerCommand c;
  c.kind = MixerCommand::Kind::Play;
  c.voice = voice;
  c.clip = &clip;
  c.params = params;
  return c;
}

// What `value` means depends on the kind: the tests pass a fade time in seconds to Stop, the
// target level to SetVolume and a rate factor to SetPitch.
MixerCommand Command(MixerCommand::Kind kind, platform::VoiceId voice, float value) {
  MixerCommand c;
  c.kind = kind;
  c.voice = voice;
  c.value = value;
  return c;
}

std::vector<float> Render(Mixer& mixer, int frames) {
  // Filled with 99, far outside the range of any sound, so that a sample the mixer leaves
  // unwritten stands out instead of passing for silence.
  std::vector<float> out(static_cast<size_t>(2 * frames), 99.0f);
  mixer.Render(out.data(), frames);
  return out;
}

// The output is stereo with the sides interleaved: frame f has its left sample at 2f and its right
// one at 2f + 1.
float Left(const std::vector<float>& out, int frame) { return out[static_cast<size_t>(2 * frame)]; }
float Right(const std::vector<float>& out, int frame) { return out[static_cast<size_t>(2 * frame + 1)]; }

// ---------------------------------------------------------------- mixer

TEST(Mixer, APlayedClipComesOutSampleForSampleOnBothSides) {
  Mixer mixer(kRate);
  SoundClip clip = Ramp(100);
  // Post only queues the command; the next Render picks it up. The start volume applies in full
  // from the first frame, without a ramp, which the exact comparison below relies on.
  mixer.Post(PlayCommand(1, clip, {.volume = 0.5f}));
  // Twenty frames more than the clip has, to see what follows its end.
  auto out = Render(mixer, 120);
  for (int i = 0; i < 100; ++i) {
    ASSERT_FLOAT_EQ(Left(out, i), 0.5f * clip.samples[static_cast<size_t>(i)]) << "frame " << i;
    ASSERT_FLOAT_EQ(Right(out, i), Left(out, i));
  }
  // Ended by itself: silence after, and the voice is free.
  for (int i = 100; i < 120; ++i) EXPECT_EQ(Left(out, i), 0.0f);
  EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(Mixer, PitchResamplesByLinearInterpolation) {
  struct Case {
    const char* name;
    float pitch;
    int clipRate;
    double step;  // clip frames per output frame
  };
  // The step is pitch * clip rate / device rate. For the last row that is 2 * 24000 / 48000 = 1,
  // where the two effects cancel out.
  const Case cases[] = {
      {"an octave up", 2.0f, kRate, 2.0},
      {"a fifth down", 2.0f / 3.0f, kRate, 2.0 / 3.0},
      {"a clip at half the device's rate", 1.0f, kRate / 2, 0.5},
      {"half rate and an octave up", 2.0f, kRate / 2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer(kRate);
    // At the largest step, 200 output frames reach clip frame 398, so a clip of 1000 does not end
    // within the render.
    SoundClip clip = Ramp(1000, c.clipRate);
    mixer.Post(PlayCommand(1, clip, {.pitch = c.pitch}));
    auto out = Render(mixer, 200);
    for (int i = 0; i < 200; ++i) {
      // On a straight ramp, linear interpolation gives the exact value between two samples as
      // well. A fifth down, output frame 100 reads clip position 66.67 and must yield about
      // 0.0667.
      const double at = i * c.step;
      ASSERT_NEAR(Left(out, i), at / 1000.0, 1e-4) << "frame " << i;
    }
  }
}

TEST(Mixer, ALoopWrapsUntilStoppedAndTheStopFadesOutWithoutAJump) {
  Mixer mixer(kRate);
  // A clip of 64 frames wraps 15 times within the 1000 rendered. Being flat, it adds no step of
  // its own at the seam.
  SoundClip clip = Constant(64, 0.5f);
  mixer.Post(PlayCommand(7, clip, {.loop = true}));
  auto out = Render(mixer, 1000);
  EXPECT_FLOAT_EQ(Left(out, 999), 0.5f) << "a loop keeps sounding past its end";
  EXPECT_EQ(mixer.activeVoices(), 1);

  const float fade = 0.01f;  // 480 frames
  mixer.Post(Command(MixerCommand::Kind::Stop, 7, fade));
  out = Render(mixer, 1000);
  float last = 0.5f;
  for (int i = 0; i < 1000; ++i) {
    const float now = Left(out, i);
    ASSERT_LE(now, last + 1e-6f) << "the fade only falls";
    // An even fade from 0.5 over 480 frames falls by about 0.00104 a frame. Dividing by 400 allows
    // 0.00125, room for rounding but not for a click.
    ASSERT_LE(last - now, 0.5f / 400) << "no step larger than the fade's slope, frame " << i;
    last = now;
  }
  // Frame 600 is well past the 480 of the fade, so the level must be exactly zero, and the voice
  // has to be given back.
  EXPECT_EQ(Left(out, 600), 0.0f);
  EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(Mixer, VolumeAndPanChangesRampInsteadOfClicking) {
  Mixer mixer(kRate);
  SoundClip clip = Constant(48000, 1.0f);
  mixer.Post(PlayCommand(1, clip, {.volume = 0.2f}));
  // Lets the voice start and play at 0.2 before the change; a volume set before the first render
  // would show no ramp.
  Render(mixer, 10);
  mixer.Post(Command(MixerCommand::Kind::SetVolume, 1, 0.8f));
  auto out = Render(mixer, 400);
  const int ramp = static_cast<int>(Mixer::kRampSeconds * kRate);
  // The very first frame has moved, but by less than 0.01 of the 0.6 to go.
  EXPECT_GT(Left(out, 0), 0.2f);
  EXPECT_LT(Left(out, 0), 0.21f) << "the change starts small";
  // Reads two frames past the ramp, so the 400 frames rendered above must stay longer than that if
  // kRampSeconds is raised.
  EXPECT_NEAR(Left(out, ramp + 2), 0.8f, 1e-4f) << "and arrives within the ramp";

  mixer.Post(Command(MixerCommand::Kind::SetPan, 1, 1.0f));
  out = Render(mixer, 10);
  EXPECT_NEAR(Right(out, 5), 0.8f, 1e-4f);
  EXPECT_NEAR(Left(out, 5), 0.0f, 1e-4f) << "panned hard right, the left side is silent";
}

TEST(Mixer, CommandsForVoicesThatEndedOrNeverStartedDoNothing) {
  Mixer mixer(kRate);
  SoundClip clip = Constant(10, 0.5f);
  SoundClip empty;
  mixer.Post(PlayCommand(1, clip));
  mixer.Post(PlayCommand(2, empty));       // no samples
  mixer.Post(PlayCommand(0, clip));        // no voice id
  // Twenty frames outlast the ten of voice 1. The count is then zero because that voice ended and
  // the other two were not started.
  Render(mixer, 20);
  EXPECT_EQ(mixer.activeVoices(), 0);
  // Voice 1 has ended and 99 was not started; neither command may wake or disturb anything.
  mixer.Post(Command(MixerCommand::Kind::SetPitch, 1, 2));
  mixer.Post(Command(MixerCommand::Kind::Stop, 99, 0));
  auto out = Render(mixer, 20);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(Mixer, PastTheLastFreeVoiceTheOldestOneShotMakesRoomAndLoopsKeepPlaying) {
  Mixer mixer(kRate);
  SoundClip loop = Constant(100, 0.01f);
  // A second long, so no one-shot ends by itself during the test and frees a voice. The low level
  // keeps the sum of the many voices small.
  SoundClip shot = Constant(48000, 0.01f);
  mixer.Post(PlayCommand(1, loop, {.loop = true}));
  // Together with the loop this takes every voice. Commands are handled in the order they were
  // posted, which makes voice 2 the oldest one-shot.
  for (int v = 2; v <= Mixer::kVoices; ++v) mixer.Post(PlayCommand(static_cast<platform::VoiceId>(v), shot));
  Render(mixer, 10);
  ASSERT_EQ(mixer.activeVoices(), Mixer::kVoices);
  mixer.Post(PlayCommand(1000, shot));
  Render(mixer, 10);
  EXPECT_EQ(mixer.activeVoices(), Mixer::kVoices);
  // Voice 2 (the oldest one-shot) went; the loop (voice 1) still answers.
  mixer.Post(Command(MixerCommand::Kind::Stop, 2, 0));
  // Just one of the two stops finds a voice still playing, so the count falls by one.
  mixer.Post(Command(MixerCommand::Kind::Stop, 1, 0));
  Render(mixer, 400);
  EXPECT_EQ(mixer.activeVoices(), Mixer::kVoices - 1);
}

TEST(Mixer, ALoudSumBendsBelowFullScaleAndQuietOnesPassUnchanged) {
  Mixer mixer(kRate);
  SoundClip loud = Constant(100, 0.9f);
  // The plain sum would be 4 * 0.9 = 3.6. It has to come out close to full scale but not above it.
  for (int v = 1; v <= 4; ++v) mixer.Post(PlayCommand(static_cast<platform::VoiceId>(v), loud));
  auto out = Render(mixer, 50);
  EXPECT_LE(Left(out, 10), 1.0f);
  EXPECT_GT(Left(out, 10), 0.95f);
  Mixer hot(kRate);
  SoundClip over = Constant(100, 1.0f);
  hot.Post(PlayCommand(1, over));
  // Level 1.0 is already in the bent range, so even a single voice at full scale comes out
  // slightly lower.
  const float bent = Left(Render(hot, 10), 5);
  EXPECT_LT(bent, 1.0f) << "just past the knee it is bent, not clipped";
  EXPECT_GT(bent, 0.9f);
  Mixer quiet(kRate);
  SoundClip soft = Constant(100, 0.3f);
  quiet.Post(PlayCommand(1, soft));
  quiet.Post(PlayCommand(2, soft));
  // 0.3 + 0.3 passes as 0.6 without change, so the bend has to start above that level.
  EXPECT_FLOAT_EQ(Left(Render(quiet, 10), 5), 0.6f);
}

TEST(Mixer, AFullRingDropsCommandsInsteadOfBlocking) {
  Mixer mixer(kRate);
  SoundClip clip = Constant(10, 0.1f);
  // Nothing renders in this loop, so nothing is taken out. The ring must accept exactly
  // kCommandCapacity commands; keeping one slot empty to tell full from empty would fail here.
  for (int i = 0; i < Mixer::kCommandCapacity; ++i) ASSERT_TRUE(mixer.Post(PlayCommand(1, clip)));
  EXPECT_FALSE(mixer.Post(PlayCommand(2, clip)));
  // A refused command shows in the return value and in this counter as well.
  EXPECT_EQ(mixer.droppedCommands(), 1);
  Render(mixer, 1);  // drains the ring
  EXPECT_TRUE(mixer.Post(PlayCommand(3, clip)));
}

TEST(Mixer, PostingAndRenderingAllocateNothing) {
  Mixer mixer(kRate);
  SoundClip clip = Ramp(4800);
  // Allocated before the count is read, so the buffer itself does not enter it. 800 stereo frames
  // need 1600 floats.
  std::vector<float> out(2 * 800);
  const long long before = testing_support::AllocationCount();
  for (int frame = 0; frame < 100; ++frame) {
    // Even at pitch 1.3 the 4800 frames last about 3692 output frames, longer than one render of
    // 800. New voices therefore start while older ones still play.
    mixer.Post(PlayCommand(static_cast<platform::VoiceId>(frame + 1), clip, {.pitch = 1.3f}));
    // Addresses the voice started one round earlier, as ids are frame + 1. In the first round the
    // id is 0, which names no voice and must cost nothing either.
    mixer.Post(Command(MixerCommand::Kind::SetPitch, static_cast<platform::VoiceId>(frame), 0.8f));
    mixer.Render(out.data(), 800);
  }
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
}

// ---------------------------------------------------------------- WAV files

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Copies the bytes in the machine's own order. WAV fields are little-endian, so the files built
// here are right on a little-endian machine.
std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }

std::string Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes per frame across all channels: stereo at 16 bits gives 4, and the byte rate in the
  // header is the sample rate times this.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return "fmt " + U32(16) + U16(format) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// The size field counts the four bytes of "WAVE" and the chunks, but not the eight bytes before
// them.
std::string Riff(const std::string& chunks) { return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }

std::string Data(const std::string& bytes) {
  // RIFF chunks start at even offsets. An odd payload gets one padding byte that its size field
  // does not count: three bytes are announced as 3 and take up 4.
  std::string pad = bytes.size() % 2 ? std::string(1, '\0') : std::string();
  return "data" + U32(static_cast<uint32_t>(bytes.size())) + bytes + pad;
}

std::filesystem::path Write(const testing_support::TempDir& dir, const std::string& name, const std::string& bytes) {
  auto path = dir.path() / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read as soon as the path is returned. An existing file of that name is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(Wav, EveryReadableSampleFormatDecodesToTheSameValues) {
  testing_support::TempDir dir;
  auto i16 = [](int16_t v) { return U16(static_cast<uint16_t>(v)); };
  auto f32 = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return U32(u);
  };
  // Takes the low three bytes of the 32-bit value. Two's complement keeps negative numbers correct
  // when cut this way.
  auto i24 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 3); };
  struct Case {
    const char* name;
    std::string bytes;
    int channels;
  };
  // The mono rows hold zero, plus half and minus half of full scale in their own encoding. 8-bit
  // samples are unsigned around 128, so (192 - 128) / 128 = 0.5; at 16 bits 16384 / 32768 = 0.5,
  // and at 24 bits 0x400000 / 0x800000 = 0.5.
  const Case cases[] = {
      {"pcm8", Riff(Fmt(1, 1, 22050, 8) + Data(std::string{char(128), char(192), char(64)})), 1},
      {"pcm16", Riff(Fmt(1, 1, 22050, 16) + Data(i16(0) + i16(16384) + i16(-16384))), 1},
      {"pcm24", Riff(Fmt(1, 1, 22050, 24) + Data(i24(0) + i24(0x400000) + i24(-0x400000))), 1},
      {"float", Riff(Fmt(3, 1, 22050, 32) + Data(f32(0) + f32(0.5f) + f32(-0.5f))), 1},
      // Unknown chunks before the data are skipped; an odd-sized one is padded.
      {"with a list chunk", Riff(Fmt(1, 1, 22050, 16) + "LIST" + U32(3) + "abc" + std::string(1, '\0') +
                                 Data(i16(0) + i16(16384) + i16(-16384))), 1},
      {"stereo", Riff(Fmt(1, 2, 22050, 16) + Data(i16(0) + i16(16384) + i16(-16384) + i16(0))), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundClip clip;
    std::string error;
    ASSERT_TRUE(platform::LoadWav(Write(dir, std::string(c.name) + ".wav", c.bytes), clip, &error)) << error;
    // The clip is named after its file without the extension, which is how Find looks sounds up
    // later.
    EXPECT_EQ(clip.name, c.name);
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_EQ(clip.channels, c.channels);
    if (c.channels == 1) {
      ASSERT_EQ(clip.samples.size(), 3u);
      EXPECT_FLOAT_EQ(clip.samples[0], 0);
      EXPECT_FLOAT_EQ(clip.samples[1], 0.5f);
      EXPECT_FLOAT_EQ(clip.samples[2], -0.5f);
    } else {
      // Four samples in two channels are two frames.
      EXPECT_EQ(clip.frames(), 2);
    }
    // A second, fresh clip, so its name, rate and channels must come from the Skip load itself and
    // not from the decode above.
    SoundClip checked;
    ASSERT_TRUE(platform::LoadWav(Write(dir, std::string(c.name) + ".wav", c.bytes), checked, &error,
                                  platform::WavSamples::Skip))
        << error;
    EXPECT_EQ(checked.name, c.name);
    EXPECT_EQ(checked.sampleRate, 22050);
    EXPECT_EQ(checked.channels, c.channels);
    EXPECT_TRUE(checked.samples.empty());
  }
}

TEST(Wav, ABrokenFileIsRefusedWithAMessageNamingItAndTheFault) {
  testing_support::TempDir dir;
  const std::string fmt = Fmt(1, 1, 48000, 16);
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  // Rows with a header chunk are wrong in one respect apiece, so the message can be tied to that
  // fault. "truncated" announces 1000 bytes and supplies two; "surround" has data for one whole
  // frame of six 16-bit channels, leaving the channel count as the only thing to refuse.
  const Case cases[] = {
      {"empty", "", "not a RIFF WAVE file"},
      {"text", "hello, this is not a sound at all", "not a RIFF WAVE file"},
      {"truncated", Riff(fmt + "data" + U32(1000) + "ab"), "runs past the end"},
      {"no format", Riff(Data("abcd")), "no format chunk"},
      {"no data", Riff(fmt), "no data chunk"},
      {"compressed", Riff(Fmt(2, 1, 48000, 4) + Data("abcd")), "format 2 at 4 bits"},
      {"surround", Riff(Fmt(1, 6, 48000, 16) + Data(std::string(12, '\0'))), "6 channels"},
      {"silly rate", Riff(Fmt(1, 1, 10, 16) + Data("abcd")), "sample rate of 10"},
      {"no samples", Riff(fmt + Data("")), "no samples"},
  };
  for (const Case& c : cases) {
    auto path = Write(dir, std::string(c.name) + ".wav", c.bytes);
    // Checking a file without decoding it refuses it just the same.
    for (platform::WavSamples samples : {platform::WavSamples::Decode, platform::WavSamples::Skip}) {
      SCOPED_TRACE(std::string(c.name) + (samples == platform::WavSamples::Skip ? ", not decoded" : ""));
      SoundClip clip;
      std::string error;
      EXPECT_FALSE(platform::LoadWav(path, clip, &error, samples));
      // The path matters as much as the fault: when many sounds are loaded, it tells which file to
      // look at.
      EXPECT_NE(error.find(path.string()), std::string::npos) << error;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  }
  SoundClip clip;
  std::string error;
  // A file that cannot be opened gets its own message, not the one for a file with bad contents.
  EXPECT_FALSE(platform::LoadWav(dir.path() / "missing.wav", clip, &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

// ---------------------------------------------------------------- the service

struct Service {
  // Audio takes ownership of the device, and `device` is kept as a plain pointer to pull from.
  // When `audible` is false the device is freed as the constructor ends, so silent tests must not
  // use `device` or Level().
  explicit Service(bool audible = true) {
    auto d = std::make_unique<ManualDevice>();
    device = d.get();
    audio = std::make_unique<Audio>(audible ? std::unique_ptr<platform::AudioDevice>(std::move(d))
                                            : std::unique_ptr<platform::AudioDevice>(),
                                    log);
    // 4800 frames of 16 bits, a tenth of a second. Both bytes of a sample are 0x10, giving a
    // steady level of 0x1010 / 0x8000, about 0.125, which is loud enough to tell from silence.
    const std::string tone = Riff(Fmt(1, 1, kRate, 16) + Data(std::string(2 * 4800, '\x10')));
    a = Load("tick.wav", tone);
    b = Load("boom.wav", tone);
  }
  platform::SoundId Load(const std::string& name, const std::string& bytes) {
    std::string error;
    platform::SoundId id = audio->Load(Write(dir, name, bytes), &error);
    EXPECT_NE(id, 0) << error;
    return id;
  }
  // Pulls 10 ms from the device and returns the loudest sample of either side. Every call moves
  // playback on, so what it reports depends on the calls before it.
  float Level() {
    auto out = device->Pull(480);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    return peak;
  }
  testing_support::TempDir dir;
  // Declared before `audio`, and members are destroyed in reverse order, so the log and the folder
  // outlive the service.
  platform::Log log{false};
  ManualDevice* device = nullptr;
  std::unique_ptr<Audio> audio;
  platform::SoundId a = 0, b = 0;
};

TEST(Audio, LoadsEachFileOnceAndFindsSoundsByName) {
  Service s;
  std::string error;
  EXPECT_EQ(s.audio->Load(s.dir.path() / "tick.wav", &error), s.a);
  // The path is brought to one form before it is compared, so spelling it differently does not
  // load the file twice.
  EXPECT_EQ(s.audio->Load(s.dir.path() / "." / "tick.wav", &error), s.a) << "the same file by another spelling";
  EXPECT_EQ(s.audio->Find("boom"), s.b);
  EXPECT_EQ(s.audio->Find("nothing"), 0);
  EXPECT_EQ(s.audio->Load(s.dir.path() / "nothing.wav", &error), 0);
  EXPECT_NE(error.find("nothing.wav"), std::string::npos);
  // 0 is the id of no sound, and 99 was not handed out; both give null instead of reading outside
  // the list.
  EXPECT_EQ(s.audio->clip(0), nullptr);
  EXPECT_EQ(s.audio->clip(99), nullptr);
}

TEST(Audio, AFileUnderAFolderIsTheSameSoundAsItsJoinedPathAndAMissingOneIsNamedEachTime) {
  Service s;
  std::string error;
  EXPECT_EQ(s.audio->Load(s.dir.path(), "tick.wav", &error), s.a);
  EXPECT_EQ(s.audio->Load(s.dir.path(), "tick.wav", &error), s.a) << "asked again";
  EXPECT_EQ(s.audio->Load(s.dir.path(), "./boom.wav", &error), s.b);
  for (int ask = 0; ask < 2; ++ask) {
    // Cleared so that the text found below can come only from this ask. A failure remembered
    // without its message would leave the second round empty.
    error.clear();
    EXPECT_EQ(s.audio->Load(s.dir.path(), "later.wav", &error), 0);
    EXPECT_NE(error.find("later.wav"), std::string::npos) << "ask " << ask;
  }
  // A file that appears after a failed ask is read when asked for again.
  const std::string tone = Riff(Fmt(1, 1, kRate, 16) + Data(std::string(2 * 480, '\x10')));
  Write(s.dir, "later.wav", tone);
  const platform::SoundId later = s.audio->Load(s.dir.path(), "later.wav", &error);
  EXPECT_NE(later, 0) << error;
  // Folder plus name and the joined path must lead to the same entry, whichever form loaded the
  // file first.
  EXPECT_EQ(s.audio->Load(s.dir.path() / "later.wav", &error), later);
}

TEST(Audio, PlayedListsEverySoundStartedInOrderAndIsHeard) {
  Service s;
  EXPECT_TRUE(s.audio->audible());
  EXPECT_NE(s.audio->Play(s.a), 0u);
  EXPECT_NE(s.audio->Play(s.b), 0u);
  EXPECT_NE(s.audio->Play(s.a), 0u);
  EXPECT_EQ(s.audio->Play(0), 0u) << "an unknown sound starts nothing";
  // Repeats are kept, and the refused Play(0) leaves no entry.
  EXPECT_EQ(s.audio->PlayedNames(), (std::vector<std::string>{"tick", "boom", "tick"}));
  EXPECT_GT(s.Level(), 0.0f);
}

TEST(Audio, MutedFadesWhatPlaysAndStartsNothingUntilUnmuted) {
  Service s;
  // A loop does not end by itself, so silence later on has to come from the muting.
  platform::VoiceId loop = s.audio->Play(s.a, {.loop = true});
  ASSERT_GT(s.Level(), 0.0f);
  s.audio->SetMuted(true);
  s.device->Pull(2400);  // the fade
  EXPECT_EQ(s.Level(), 0.0f);
  // While muted, Play returns 0, the id of no voice, and the sound does not enter the played list
  // either.
  EXPECT_EQ(s.audio->Play(s.b), 0u);
  EXPECT_EQ(s.audio->PlayedNames(), (std::vector<std::string>{"tick"}));
  s.audio->SetMuted(false);
  EXPECT_EQ(s.Level(), 0.0f) << "the muted loop was stopped, not paused";
  // The caller may still hold an id from before the muting. Using it must neither fail nor bring
  // the loop back.
  s.audio->SetPitch(loop, 2);  // names a voice that is gone: nothing happens
  s.audio->Play(s.b);
  EXPECT_GT(s.Level(), 0.0f);
}

TEST(Audio, WithTheNullDeviceSoundsArePlayedSilentlyAndStillListed) {
  Service s(false);
  EXPECT_FALSE(s.audio->audible());
  EXPECT_EQ(s.audio->deviceName(), "none");
  // Nothing will ever mix them: the files are checked and named but not decoded.
  ASSERT_NE(s.audio->clip(s.a), nullptr);
  EXPECT_EQ(s.audio->clip(s.a)->name, "tick");
  EXPECT_TRUE(s.audio->clip(s.a)->samples.empty());
  std::string error;
  EXPECT_EQ(s.audio->Load(Write(s.dir, "broken.wav", Riff(Fmt(1, 1, kRate, 16))), &error), 0);
  EXPECT_NE(error.find("no data chunk"), std::string::npos) << "a broken file is still refused: " << error;
  // Play still hands out a voice id and lists the sound, so code that plays sounds behaves the
  // same with or without a device.
  EXPECT_NE(s.audio->Play(s.a), 0u);
  EXPECT_EQ(s.audio->PlayedNames(), (std::vector<std::string>{"tick"}));
  EXPECT_EQ(s.audio->mixer().droppedCommands(), 0) << "nothing is queued for a device that never pulls";
}

TEST(Audio, ThePlayedListKeepsTheNewestHalfWhenItFillsUp) {
  Service s(false);
  // Ten plays beyond the limit. The first of them drops the older half, and all ten are then
  // added, leaving kPlayedKept / 2 + 10.
  const int total = static_cast<int>(Audio::kPlayedKept) + 10;
  // Only the last play is the other sound, so back() shows that the newest entries are the ones
  // kept.
  for (int i = 0; i < total; ++i) s.audio->Play(i == total - 1 ? s.b : s.a);
  // The count goes on over dropped entries, so it can exceed the size of the list.
  EXPECT_EQ(s.audio->playedCount(), total);
  EXPECT_EQ(s.audio->played().size(), Audio::kPlayedKept / 2 + 10);
  EXPECT_EQ(s.audio->played().back(), s.b);
}

TEST(Audio, PlayingAndSteeringVoicesAllocateNothing) {
  Service s;
  s.audio->Play(s.a);  // the played list's room is reserved up front
  const long long before = testing_support::AllocationCount();
  // Nothing pulls the device in this loop, so commands pile up in the ring. Should it fill,
  // dropping them must not allocate either.
  for (int frame = 0; frame < 200; ++frame) {
    platform::VoiceId v = s.audio->Play(frame % 2 ? s.a : s.b, {.volume = 0.5f, .loop = true});
    s.audio->SetPitch(v, 1.5f);
    s.audio->SetVolume(v, 0.2f);
    s.audio->Stop(v);
  }
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
}

TEST(Audio, TheEngineTakesItsDeviceFromTheOptionsAndStopsItBeforeTheSoundsGo) {
  auto device = std::make_unique<ManualDevice>();
  // Points into an object the engine is about to own, so it may be used only inside the block
  // below, while that engine lives.
  ManualDevice* d = device.get();
  {
    platform::EngineOptions options;
    options.echoLog = false;
    options.audio = std::move(device);
    // Destroyed at the end of the block with the device still attached, which exercises the
    // shutdown order as well as the start.
    platform::Engine engine(std::move(options));
    EXPECT_TRUE(engine.audio().audible());
    // The device must pull from the mixer that belongs to this engine's audio service.
    EXPECT_EQ(d->mixer(), &engine.audio().mixer());
    engine.RunFrame();
  }
  // New options, because the first set was moved from.
  platform::EngineOptions options;
  options.echoLog = false;
  platform::Engine engine(std::move(options));
  EXPECT_FALSE(engine.audio().audible()) << "no device given: the null one";
}

}  // namespace
