#pragma once
// The SDL audio device the mixer plays through. Without a sound device the game runs
// silent; nothing else changes.
#include <string>

namespace trelvona {

class AudioMixer;

class AudioOutput {
 public:
  explicit AudioOutput(AudioMixer& mixer) : mixer_(mixer) {}
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // False (with the reason) when no device could be opened.
  bool Open(std::string& error);
  bool open() const { return device_ != 0; }

 private:
  static void Callback(void* self, unsigned char* stream, int bytes);
  AudioMixer& mixer_;
  unsigned device_ = 0;
  bool subsystem_ = false;
};

}  // namespace trelvona
