/*
 * Tracks playback against game time without producing sound. Play and Stop set the flags and
 * rewind, and Update then moves the position each frame until a clip that does not loop reaches
 * its length.
 */
#include "platform/engine/audio_source.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace trelvona {

void AudioSource::Describe(Fields& f) {
  f.field("clip", clip);
  f.field("volume", volume);
  f.field("pitch", pitch);
  f.field("loop", loop);
  f.field("playOnAwake", playOnAwake);
  f.field("mute", mute);
  f.field("clipLength", clipLength);
  f.op("Play", &AudioSource::Play);
  f.op("Stop", &AudioSource::Stop);
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  position_ = 0;
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  position_ = 0;
}

void AudioSource::PlayOneShot(const std::string& clipName) {
  lastOneShot_ = clipName;
  ++playCount_;
}

void AudioSource::OnDisable() { playing_ = false; }

void AudioSource::Update() {
  if (!playing_ || paused_ || engine().audioPaused) return;
  // The floor of 0.01 keeps time moving at pitch 0, and a negative pitch counts by its size: pitch
  // -2 over 0.5 s adds 1.
  position_ += engine().time().deltaTime * std::max(0.01f, std::fabs(pitch));
  if (!loop && position_ >= clipLength) playing_ = false;
}

}  // namespace trelvona
