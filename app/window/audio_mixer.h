#pragma once
// Plays the engine's audio sources from the sound bank: once a frame Sync reads every
// playing AudioSource (clip, volume × listener volume, pitch, loop) and one-shots; the
// audio thread calls Mix. A source's voice keeps its place while it plays on and starts
// over when the source is played again.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/sound_bank.h"

namespace trelvona {

class Engine;

class AudioMixer {
 public:
  explicit AudioMixer(const SoundBank& bank) : bank_(bank) {}

  void Sync(Engine& engine);
  // Mono output at SoundBank::kRate, overwriting `out`.
  void Mix(float* out, int frames);

  struct VoiceInfo {
    std::string clip;
    float volume = 0, pitch = 1;
    bool loop = false;
  };
  // What is sounding now (for tests and the console).
  std::vector<VoiceInfo> Voices() const;

 private:
  struct Voice {
    std::string clip;
    const std::vector<float>* samples = nullptr;
    double position = 0;
    float volume = 1, pitch = 1;
    bool loop = false;
    int playCount = 0;
    bool done = false;
  };
  const SoundBank& bank_;
  mutable std::mutex mutex_;
  std::map<std::uintptr_t, Voice> voices_;  // by source
  std::vector<Voice> oneShots_;
  std::map<std::uintptr_t, int> seenCounts_;
  bool paused_ = false;
};

}  // namespace trelvona
