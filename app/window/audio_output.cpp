/*
 * Opens a mono float device and feeds it from the mixer, which SDL asks for samples through
 * Callback.
 */
#include "app/window/audio_output.h"

#include <SDL.h>

#include "app/window/audio_mixer.h"

namespace trelvona {

AudioOutput::~AudioOutput() {
  // Closing the device ends the callbacks, so this comes before the subsystem is shut down.
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = SoundBank::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  // The final 0 allows no format changes, so SDL converts if needed and Callback can count on mono
  // floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    error = SDL_GetError();
    return false;
  }
  // SDL opens devices paused.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Callback(void* self, unsigned char* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  out->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

}  // namespace trelvona
