/*
 * Queues commands from one thread and turns them into stereo sound on another. Post copies a
 * command into a ring slot and publishes it by advancing head_; Render applies what is waiting in
 * posting order, then adds each busy voice to the output and shapes the sum with the master gain.
 * Voices and gains are touched only from Render, so just the ring indices and two counters are
 * atomic. A voice slot is free when its id is 0, and MixVoice returns it to that state when the
 * sound ends.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The lower bound keeps a voice's step above zero, so a one-shot still reaches its end and frees
// its slot.
constexpr float kMinPitch = 0.05f, kMaxPitch = 8;
constexpr float kPi = 3.14159265358979f;
// Above this the sum is bent softly towards 1 instead of clipping hard.
constexpr float kSoftKnee = 0.8f;

float SoftClip(float x) {
  const float a = std::abs(x);
  if (a <= kSoftKnee) return x;
  const float room = 1 - kSoftKnee;
  const float bent = kSoftKnee + room * std::tanh((a - kSoftKnee) / room);
  return x < 0 ? -bent : bent;
}

// Lands exactly on the target without overshooting, which lets callers compare gains with != and
// test for 0.
float Approach(float now, float target, float rate) {
  if (now < target) return std::min(now + rate, target);
  return std::max(now - rate, target);
}

}  // namespace

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : 48000) {}

bool Mixer::Post(const MixerCommand& command) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  const uint32_t tail = tail_.load(std::memory_order_acquire);
  // Unsigned subtraction survives index wrap-around: head 2 and tail 4294967290 still give 8
  // waiting commands.
  if (head - tail >= static_cast<uint32_t>(kCommandCapacity)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // The slot must be filled before the release store below, which makes it visible to Render.
  ring_[head % kCommandCapacity] = command;
  head_.store(head + 1, std::memory_order_release);
  return true;
}

int Mixer::activeVoices() const { return active_.load(std::memory_order_relaxed); }

Mixer::Voice* Mixer::Find(VoiceId id) {
  if (id == 0) return nullptr;
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

Mixer::Voice& Mixer::FreeVoice() {
  Voice* oldest = nullptr;
  Voice* oldestOneShot = nullptr;
  for (Voice& v : voices_) {
    if (v.id == 0) return v;
    if (!oldest || v.started < oldest->started) oldest = &v;
    if (!v.loop && (!oldestOneShot || v.started < oldestOneShot->started)) oldestOneShot = &v;
  }
  // All busy: a finishing one-shot is missed least; a loop goes only when nothing else can.
  return oldestOneShot ? *oldestOneShot : *oldest;
}

// The near side stays at 1 while the far side follows a cosine: pan 0.5 gives left 0.71, right 1.
void Mixer::SetPan(Voice& v, float pan) const {
  pan = std::clamp(pan, -1.0f, 1.0f);
  v.left = pan > 0 ? std::cos(pan * kPi / 2) : 1;
  v.right = pan < 0 ? std::cos(-pan * kPi / 2) : 1;
}

double Mixer::StepFor(const Voice& v, float pitch) const {
  const double rate = v.clip ? v.clip->sampleRate : sampleRate_;
  return rate / sampleRate_ * std::clamp(pitch, kMinPitch, kMaxPitch);
}

void Mixer::Apply(const MixerCommand& c) {
  const float ramp = 1.0f / (kRampSeconds * static_cast<float>(sampleRate_));
  switch (c.kind) {
    case MixerCommand::Kind::Play: {
      if (!c.clip || c.clip->frames() == 0 || c.voice == 0) return;
      Voice& v = FreeVoice();
      // A taken-over slot still holds its old position and stopping flag, so it is reset first.
      v = Voice{};
      v.id = c.voice;
      v.clip = c.clip;
      v.step = v.targetStep = StepFor(v, c.params.pitch);
      // The clip carries its own attack: it starts at full gain.
      v.gain = v.targetGain = std::max(c.params.volume, 0.0f);
      v.gainRate = ramp;
      v.loop = c.params.loop;
      v.started = ++startCounter_;
      SetPan(v, c.params.pan);
      return;
    }
    case MixerCommand::Kind::Stop:
      if (Voice* v = Find(c.voice)) {
        v->stopping = true;
        v->targetGain = 0;
        const float fade = std::max(c.value, kRampSeconds);
        // The rate is scaled to the current gain so the fade takes the requested time: gain 0.5
        // over 0.03 s at 48000 Hz falls by 0.5 / 1440 per frame. The floor keeps the rate above
        // zero.
        v->gainRate = std::max(v->gain, 1e-6f) / (fade * static_cast<float>(sampleRate_));
      }
      return;
    case MixerCommand::Kind::SetVolume:
      // A new target would cancel the fade, and the stopping voice would not reach 0 to be freed.
      if (Voice* v = Find(c.voice); v && !v->stopping) {
        v->targetGain = std::max(c.value, 0.0f);
        v->gainRate = ramp;
      }
      return;
    case MixerCommand::Kind::SetPitch:
      if (Voice* v = Find(c.voice)) v->targetStep = StepFor(*v, c.value);
      return;
    case MixerCommand::Kind::SetPan:
      if (Voice* v = Find(c.voice)) SetPan(*v, c.value);
      return;
    case MixerCommand::Kind::StopAll:
      for (Voice& v : voices_) {
        if (v.id == 0) continue;
        v.stopping = true;
        v.targetGain = 0;
        v.gainRate = std::max(v.gain, 1e-6f) / (std::max(c.value, kRampSeconds) * static_cast<float>(sampleRate_));
      }
      return;
    case MixerCommand::Kind::SetMasterGain:
      targetMaster_ = std::max(c.value, 0.0f);
      return;
  }
}

// Needs a non-empty clip, which Apply checks before it assigns a voice, and a position inside the
// clip, which the end test below maintains.
void Mixer::MixVoice(Voice& v, float* out, int frames) {
  const SoundClip& clip = *v.clip;
  const float* s = clip.samples.data();
  const int64_t length = clip.frames();
  const bool stereo = clip.channels == 2;
  // A pitch change glides across the block instead of jumping at its start.
  const double stepChange = (v.targetStep - v.step) / frames;
  for (int i = 0; i < frames; ++i) {
    if (v.gain != v.targetGain) v.gain = Approach(v.gain, v.targetGain, v.gainRate);
    if (v.stopping && v.gain <= 0) {
      v = Voice{};
      return;
    }
    const auto i0 = static_cast<int64_t>(v.position);
    const float f = static_cast<float>(v.position - static_cast<double>(i0));
    int64_t i1 = i0 + 1;
    // The last frame has no successor: a loop blends into frame 0, a one-shot holds its final
    // sample.
    if (i1 >= length) i1 = v.loop ? 0 : i0;
    float l, r;
    if (stereo) {
      l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * f;
      r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * f;
    } else {
      l = r = s[i0] + (s[i1] - s[i0]) * f;
    }
    out[2 * i] += l * v.gain * v.left;
    out[2 * i + 1] += r * v.gain * v.right;
    v.position += v.step;
    v.step += stepChange;
    if (v.position >= static_cast<double>(length)) {
      if (!v.loop) {
        v = Voice{};
        return;
      }
      // Keeps the fractional overshoot, and copes with a step longer than the clip: position 7.5
      // in 3 frames becomes 1.5.
      v.position = std::fmod(v.position, static_cast<double>(length));
    }
  }
  // Removes the rounding error left by the repeated additions.
  v.step = v.targetStep;
}

void Mixer::Render(float* out, int frames) {
  if (frames <= 0) return;
  uint32_t tail = tail_.load(std::memory_order_relaxed);
  // Head is read once, so commands posted while this loop runs wait for the next block.
  const uint32_t head = head_.load(std::memory_order_acquire);
  while (tail != head) {
    Apply(ring_[tail % kCommandCapacity]);
    ++tail;
  }
  // Hands the slots back to Post only after their commands have been applied.
  tail_.store(tail, std::memory_order_release);

  std::fill(out, out + 2 * frames, 0.0f);
  int active = 0;
  for (Voice& v : voices_) {
    if (v.id == 0) continue;
    MixVoice(v, out, frames);
    // Checked again because MixVoice may just have freed the voice.
    active += v.id != 0;
  }
  const float masterRate = 1.0f / (kRampSeconds * static_cast<float>(sampleRate_));
  for (int i = 0; i < frames; ++i) {
    if (master_ != targetMaster_) master_ = Approach(master_, targetMaster_, masterRate);
    out[2 * i] = SoftClip(out[2 * i] * master_);
    out[2 * i + 1] = SoftClip(out[2 * i + 1] * master_);
  }
  active_.store(active, std::memory_order_relaxed);
}

}  // namespace platform
