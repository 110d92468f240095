/*
 * Reads WAV files into float samples and turns play, stop and volume calls into commands for a
 * mixer that the audio device runs. A file is loaded once and kept as a clip under an id, which is
 * its position plus one, so 0 can mean "no sound". Play hands out a voice id, and the later calls
 * for that voice pass it back; each goes through Send, which posts to the mixer's queue. When the
 * device has not started, commands are dropped there, but loading, ids and the record of played
 * sounds go on working.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/system/log.h"

namespace platform {

namespace {

// Little-endian whatever the machine: 44 AC 00 00 gives 44100. The top byte is cast first because
// a value of 128 or more shifted by 24 does not fit a signed int.
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, const std::filesystem::path& file, const std::string& why) {
  if (error) *error = "sound " + file.string() + ": " + why;
  return false;
}

}  // namespace

// `out` is meaningful only when this returns true. With Skip the header is checked in full and the
// clip gets its name, rate and channels, but no samples.
bool LoadWav(const std::filesystem::path& file, SoundClip& out, std::string* error, WavSamples samples) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, file, "cannot be opened");
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0);
  const size_t fileSize = end > 0 ? static_cast<size_t>(end) : 0;
  // The chunks are walked by their headers: the sample data is read only when decoded.
  auto read = [&in](size_t at, unsigned char* to, size_t n) {
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n)));
  };
  unsigned char head[12];
  if (fileSize < 12 || !read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return Fail(error, file, "not a RIFF WAVE file");

  int format = 0, channels = 0, rate = 0, bits = 0;
  size_t dataAt = 0, dataSize = 0;
  bool hasData = false;
  // Chunks may come in any order, since the place of the data is just noted. Fewer than 8 bytes
  // left at the end cannot hold a header and are ignored.
  for (size_t at = 12; at + 8 <= fileSize;) {
    unsigned char chunk[8];
    if (!read(at, chunk, 8)) return Fail(error, file, "cannot be read");
    const size_t size = U32(chunk + 4);
    const size_t body = at + 8;
    // Cannot wrap below 0: the loop condition has ensured that `body` is within the file.
    if (size > fileSize - body) return Fail(error, file, "a chunk runs past the end of the file (truncated?)");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return Fail(error, file, "its format chunk is too short");
      unsigned char f[26] = {};
      // The format chunk may be 16 bytes or longer. What it lacks stays 0, and what lies beyond
      // the 26 bytes used here is not read.
      if (!read(body, f, std::min<size_t>(size, sizeof f))) return Fail(error, file, "cannot be read");
      format = U16(f);
      channels = U16(f + 2);
      rate = static_cast<int>(U32(f + 4));
      bits = U16(f + 14);
      // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format's first two bytes.
      if (format == 0xFFFE && size >= 26) format = U16(f + 24);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      hasData = true;
      dataAt = body;
      dataSize = size;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (format == 0) return Fail(error, file, "it has no format chunk");
  if (!hasData) return Fail(error, file, "it has no data chunk");
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24);
  const bool floats = format == 3 && bits == 32;
  if (!pcm && !floats)
    return Fail(error, file, "format " + std::to_string(format) + " at " + std::to_string(bits) +
                                 " bits is not read (PCM 8/16/24 or float 32)");
  if (channels != 1 && channels != 2) return Fail(error, file, std::to_string(channels) + " channels (1 or 2 are read)");
  if (rate < 1000 || rate > 384000) return Fail(error, file, "a sample rate of " + std::to_string(rate));

  const size_t width = static_cast<size_t>(bits / 8);
  // Rounds down to whole frames. 1003 bytes of 16-bit stereo make 501 samples, then 250 frames, so
  // 500 samples are kept and the odd bytes are left out.
  const size_t count = dataSize / width / static_cast<size_t>(channels) * static_cast<size_t>(channels);
  if (count == 0) return Fail(error, file, "it holds no samples");
  out.sampleRate = rate;
  out.channels = channels;
  out.name = file.stem().string();
  out.samples.clear();
  if (samples == WavSamples::Skip) return true;
  std::vector<unsigned char> bytes(count * width);
  if (!read(dataAt, bytes.data(), bytes.size())) return Fail(error, file, "cannot be read");
  out.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = bytes.data() + i * width;
    float v;
    if (floats) {
      uint32_t u = U32(p);
      std::memcpy(&v, &u, 4);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
      // becomes about 0.992.
      v = (static_cast<float>(p[0]) - 128) / 128;
    } else if (bits == 16) {
      v = static_cast<float>(static_cast<int16_t>(U16(p))) / 32768;
    } else {
      int32_t s = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
      // Extends the sign from 24 to 32 bits: FF FF FF reads as 16777215 and becomes -1, and
      // 0x800000 becomes -8388608, which scales to -1.0.
      if (s & 0x800000) s -= 0x1000000;
      v = static_cast<float>(s) / 8388608;
    }
    out.samples[i] = v;
  }
  return true;
}

Audio::Audio(std::unique_ptr<AudioDevice> device, Log& log)
    : log_(&log), device_(device ? std::move(device) : std::make_unique<NullAudioDevice>()) {
  // The device comes first, as the mixer needs its sample rate, and the mixer must exist before
  // Start is given it.
  mixer_ = std::make_unique<Mixer>(device_->sampleRate());
  started_ = device_->Start(*mixer_);
  played_.reserve(kPlayedKept);
}

Audio::~Audio() {
  // The device thread must be done with the clips before they go.
  device_->Stop();
}

SoundId Audio::Load(const std::filesystem::path& file, std::string* error) {
  // Normalizing makes "a/./b.wav" and "a/b.wav" one clip. It works on the text alone, so links are
  // not followed.
  const std::string key = file.lexically_normal().string();
  if (auto it = byPath_.find(key); it != byPath_.end()) return it->second;
  auto clip = std::make_unique<SoundClip>();
  // Nothing ever mixes for a silent device: its sounds are checked and named, not decoded.
  if (!LoadWav(file, *clip, error, started_ ? WavSamples::Decode : WavSamples::Skip)) return 0;
  // Clips are held by pointer so their addresses stay put when the list grows; play commands carry
  // such an address to the mixer. A failed load is not remembered, so the file is tried again next
  // time.
  clips_.push_back(std::move(clip));
  const SoundId id = static_cast<SoundId>(clips_.size());
  byPath_.emplace(key, id);
  return id;
}

SoundId Audio::Load(const std::filesystem::path& folder, std::string_view file, std::string* error) {
  std::string key = folder.native();
  // The zero byte keeps folder "a" with file "bc" apart from folder "ab" with file "c". This key
  // spares a repeated call the joining and normalizing of the path.
  key += '\0';
  key += file;
  if (auto it = byFolderAndFile_.find(key); it != byFolderAndFile_.end()) return it->second;
  const SoundId id = Load(folder / file, error);
  if (id) byFolderAndFile_.emplace(std::move(key), id);
  return id;
}

SoundId Audio::Find(std::string_view name) const {
  // Names are file stems, so files of the same name in two folders can clash; the one loaded first
  // is found.
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i]->name == name) return static_cast<SoundId>(i + 1);
  return 0;
}

const SoundClip* Audio::clip(SoundId sound) const {
  if (sound <= 0 || static_cast<size_t>(sound) > clips_.size()) return nullptr;
  return clips_[static_cast<size_t>(sound - 1)].get();
}

void Audio::Send(const MixerCommand& command) {
  if (!started_) return;
  // Reported once for the life of this object, so a queue that stays full does not flood the log.
  if (!mixer_->Post(command) && !warnedFull_) {
    warnedFull_ = true;
    log_->Error("sound: the mixer's command queue is full; commands are dropped");
  }
}

VoiceId Audio::Play(SoundId sound, const PlayParams& params) {
  const SoundClip* c = clip(sound);
  // While muted, a sound is neither played nor recorded, and the caller gets 0, which the voice
  // calls below ignore.
  if (!c || muted_) return 0;
  // At the limit the older half goes in one step, so the shifting is not paid on each play.
  // playedCount_ still counts them all.
  if (played_.size() == kPlayedKept) played_.erase(played_.begin(), played_.begin() + kPlayedKept / 2);
  played_.push_back(sound);
  ++playedCount_;
  const VoiceId voice = nextVoice_++;
  // 0 means no voice, so the counter skips it when it wraps round.
  if (nextVoice_ == 0) nextVoice_ = 1;
  MixerCommand command;
  command.kind = MixerCommand::Kind::Play;
  command.voice = voice;
  command.clip = c;
  command.params = params;
  Send(command);
  return voice;
}

void Audio::Stop(VoiceId voice, float fadeSeconds) {
  // Lets callers pass on the result of Play without checking it.
  if (voice == 0) return;
  Send({MixerCommand::Kind::Stop, voice, nullptr, {}, fadeSeconds});
}

void Audio::SetVolume(VoiceId voice, float volume) {
  if (voice == 0) return;
  Send({MixerCommand::Kind::SetVolume, voice, nullptr, {}, volume});
}

void Audio::SetPitch(VoiceId voice, float pitch) {
  if (voice == 0) return;
  Send({MixerCommand::Kind::SetPitch, voice, nullptr, {}, pitch});
}

void Audio::SetPan(VoiceId voice, float pan) {
  if (voice == 0) return;
  Send({MixerCommand::Kind::SetPan, voice, nullptr, {}, pan});
}

void Audio::StopAll(float fadeSeconds) { Send({MixerCommand::Kind::StopAll, 0, nullptr, {}, fadeSeconds}); }

void Audio::SetMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  // Ends the voices rather than silencing them, so unmuting does not bring them back. The gain is
  // set after it to cover whatever still sounds.
  if (muted) StopAll();
  Send({MixerCommand::Kind::SetMasterGain, 0, nullptr, {}, muted ? 0.0f : 1.0f});
}

// Oldest first, with a sound listed again for each time it was played, as far back as played_
// reaches.
std::vector<std::string> Audio::PlayedNames() const {
  std::vector<std::string> names;
  names.reserve(played_.size());
  for (SoundId id : played_)
    if (const SoundClip* c = clip(id)) names.push_back(c->name);
  return names;
}

}  // namespace platform
