/*
 * Turns the engine's audio sources into one mono stream. Sync gathers voices from the sources
 * before it takes mutex_, then carries play positions over and swaps the new table in. Mix and
 * Voices take the same lock, so they never see a half-built table. Voices of playing sources are
 * keyed by the source's address, while one-shots sit in a separate list until their samples run
 * out.
 */
#include "app/window/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"

namespace trelvona {

void AudioMixer::Sync(Engine& engine) {
  std::map<std::uintptr_t, Voice> wanted;
  std::vector<Voice> shots;
  std::map<std::uintptr_t, int> counts;
  float listener = std::clamp(engine.listenerVolume, 0.f, 1.f);
  for (AudioSource* s : engine.FindObjectsOfType<AudioSource>()) {
    if (!s->isActiveAndEnabled()) continue;
    auto id = reinterpret_cast<std::uintptr_t>(s);
    counts[id] = s->playCount();
    auto seen = seenCounts_.find(id);
    // A source met for the first time has no earlier count to compare with. The one-shot branch
    // below also asks for an earlier entry, so the first sight of a source that isn't playing only
    // records its count.
    bool newPlay = seen == seenCounts_.end() ? s->playCount() > 0 : s->playCount() != seen->second;
    float volume = s->mute ? 0.f : std::clamp(s->volume, 0.f, 1.f) * listener;
    if (s->isPlaying()) {
      Voice v;
      v.clip = s->clip;
      v.volume = volume;
      // The sign of the pitch is dropped, so -2 plays forwards at double speed, and the lower
      // bound keeps the position moving.
      v.pitch = std::clamp(std::fabs(s->pitch), 0.05f, 4.f);
      v.loop = s->loop;
      v.playCount = s->playCount();
      wanted[id] = v;
    } else if (newPlay && seen != seenCounts_.end()) {
      // PlayOneShot counts a play without making the source play.
      Voice v;
      v.clip = s->lastOneShot().empty() ? s->clip : s->lastOneShot();
      v.volume = volume;
      v.pitch = std::clamp(std::fabs(s->pitch), 0.05f, 4.f);
      shots.push_back(v);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = engine.audioPaused;
  std::map<std::uintptr_t, Voice> next;
  for (auto& [id, v] : wanted) {
    auto it = voices_.find(id);
    Voice nv = v;
    // The same count and clip mean the same playback goes on. Otherwise position stays 0 and the
    // sound starts over.
    if (it != voices_.end() && it->second.playCount == v.playCount && it->second.clip == v.clip) {
      nv.position = it->second.position;
      nv.done = it->second.done;
    }
    nv.samples = &bank_.Clip(nv.clip);
    next[id] = nv;
  }
  // A source that is missing from this frame's table loses its voice here, which is what silences
  // a stopped or disabled source.
  voices_ = std::move(next);
  for (auto& v : shots) {
    v.samples = &bank_.Clip(v.clip);
    oneShots_.push_back(v);
  }
  seenCounts_ = std::move(counts);
}

namespace {
// Adds the voice into `out`; false when it has finished.
bool Render(float* out, int frames, double& position, const std::vector<float>& s, float volume, float pitch,
            bool loop) {
  const double n = static_cast<double>(s.size());
  if (n < 2) return false;
  for (int i = 0; i < frames; ++i) {
    if (position >= n) {
      if (!loop) return false;
      // Wrapping keeps the overshoot: with 100 samples, position 101.5 becomes 1.5, so a loop
      // doesn't drift.
      position = std::fmod(position, n);
    }
    size_t a = static_cast<size_t>(position);
    // The last sample blends into the first in a loop and holds its own value otherwise.
    size_t b = a + 1 < s.size() ? a + 1 : (loop ? 0 : a);
    float f = static_cast<float>(position - static_cast<double>(a));
    out[i] += (s[a] + (s[b] - s[a]) * f) * volume;
    position += pitch;
  }
  return true;
}
}  // namespace

void AudioMixer::Mix(float* out, int frames) {
  std::fill(out, out + frames, 0.f);
  std::lock_guard<std::mutex> lock(mutex_);
  // Returning after the fill gives silence and leaves every position where it was, so sounds
  // resume in place.
  if (paused_) return;
  for (auto& [id, v] : voices_)
    if (!v.done && v.samples) v.done = !Render(out, frames, v.position, *v.samples, v.volume, v.pitch, v.loop);
  for (auto& v : oneShots_)
    if (!v.done && v.samples) v.done = !Render(out, frames, v.position, *v.samples, v.volume, v.pitch, false);
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [](const Voice& v) { return v.done; }),
                  oneShots_.end());
  for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

std::vector<AudioMixer::VoiceInfo> AudioMixer::Voices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<VoiceInfo> out;
  for (auto& [id, v] : voices_)
    if (!v.done) out.push_back({v.clip, v.volume, v.pitch, v.loop});
  for (auto& v : oneShots_)
    if (!v.done) out.push_back({v.clip, v.volume, v.pitch, false});
  return out;
}

}  // namespace trelvona
