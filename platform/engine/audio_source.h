#pragma once
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

// A sound emitter. Headless runs keep its state and timing; the window build plays it.
class AudioSource : public Component {
  TRELVONA_COMPONENT(AudioSource)
 public:
  std::string clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  float clipLength = 1;  // seconds at pitch 1; a non-looping source stops after it

  void Describe(Fields& f) override;
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void Play();
  void Stop();
  void Pause() { paused_ = true; }
  void UnPause() { paused_ = false; }
  void PlayOneShot(const std::string& clipName);
  bool isPlaying() const { return playing_ && !paused_; }
  float playTime() const { return position_; }
  int playCount() const { return playCount_; }
  const std::string& lastOneShot() const { return lastOneShot_; }

 private:
  bool playing_ = false;
  bool paused_ = false;
  float position_ = 0;
  int playCount_ = 0;
  std::string lastOneShot_;
};

}  // namespace trelvona
