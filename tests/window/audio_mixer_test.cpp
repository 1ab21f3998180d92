// Audio sources reach the mixer with their clip, volume, pitch and loop.
#include "app/window/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/window/sound_bank.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"

using namespace trelvona;

namespace {
// Mixes one block and sums the squared samples, so exactly 0 means silence. Each call also moves
// the playing voices on by that many frames, which the looping test uses to let time pass.
float Energy(AudioMixer& m, int frames = 2048) {
  std::vector<float> buf(static_cast<size_t>(frames));
  m.Mix(buf.data(), frames);
  float e = 0;
  for (float v : buf) e += v * v;
  return e;
}

// Leaves the source stopped; a test starts it with Play or PlayOneShot, and the mixer learns of
// that at its next Sync.
AudioSource* Source(Engine& engine, const char* object, const char* clip, bool loop) {
  auto* src = engine.CreateObject(object)->AddComponent<AudioSource>();
  src->clip = clip;
  src->loop = loop;
  return src;
}
}  // namespace

TEST(SoundBank, KnownClipsDifferAndOtherNamesGetTheSoftTone) {
  SoundBank bank;
  for (const char* name : {"engine", "horn", "beep", "blink", "music"}) {
    EXPECT_TRUE(bank.Knows(name)) << name;
    EXPECT_FALSE(bank.Clip(name).empty()) << name;
  }
  EXPECT_NE(&bank.Clip("horn"), &bank.Clip("beep"));
  // Comparing addresses shows that both names lead to the same clip, so a name need not match
  // exactly. Unknown names likewise share one clip.
  EXPECT_EQ(&bank.Clip("HornSound"), &bank.Clip("horn"));
  EXPECT_EQ(&bank.Clip("whoosh"), &bank.Clip("another unknown"));
  EXPECT_NE(&bank.Clip("whoosh"), &bank.Clip("engine"));
}

TEST(AudioMixer, PlayingSourcesSoundWithTheListenerVolumeAndStopWithTheSource) {
  Engine engine;
  SoundBank bank;
  AudioMixer mixer(bank);
  auto* src = Source(engine, "Car", "engine", true);
  src->volume = 0.5f;
  src->pitch = 1.5f;
  engine.listenerVolume = 0.5f;
  mixer.Sync(engine);
  EXPECT_TRUE(mixer.Voices().empty());
  EXPECT_EQ(Energy(mixer), 0);
  src->Play();
  mixer.Sync(engine);
  auto voices = mixer.Voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip, "engine");
  // The source's volume times the listener's: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(voices[0].volume, 0.25f);
  EXPECT_FLOAT_EQ(voices[0].pitch, 1.5f);
  EXPECT_TRUE(voices[0].loop);
  float loud = Energy(mixer);
  EXPECT_GT(loud, 0);
  engine.listenerVolume = 0;
  // The mixer works from what it took over at the last Sync, so each change to the engine or a
  // source needs one before it is heard.
  mixer.Sync(engine);
  EXPECT_EQ(Energy(mixer), 0);
  engine.listenerVolume = 1;
  src->Stop();
  mixer.Sync(engine);
  EXPECT_TRUE(mixer.Voices().empty());
}

TEST(AudioMixer, LoopingClipsKeepSoundingAndOneShotsEnd) {
  Engine engine;
  SoundBank bank;
  AudioMixer mixer(bank);
  Source(engine, "Music", "music", true)->Play();
  auto* beeper = Source(engine, "Sensor", "beep", false);
  mixer.Sync(engine);
  // Started after a first Sync, so the mixer has to add a voice while the music is already
  // playing.
  beeper->PlayOneShot("beep");
  mixer.Sync(engine);
  EXPECT_EQ(mixer.Voices().size(), 2u);
  // Six seconds of output: the 4 s music loop wraps, the 0.12 s beep is long gone.
  for (int i = 0; i < 6 * SoundBank::kRate / 2048; ++i) Energy(mixer);
  auto voices = mixer.Voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip, "music");
  EXPECT_GT(Energy(mixer), 0);
}

TEST(AudioMixer, PausedAudioIsSilentAndResumesInPlace) {
  Engine engine;
  SoundBank bank;
  AudioMixer mixer(bank);
  auto* src = Source(engine, "Car", "engine", true);
  src->Play();
  mixer.Sync(engine);
  EXPECT_GT(Energy(mixer), 0);
  engine.audioPaused = true;
  mixer.Sync(engine);
  EXPECT_EQ(Energy(mixer), 0);
  engine.audioPaused = false;
  mixer.Sync(engine);
  // The source was not played again, so the sound comes from the voice that was paused.
  EXPECT_GT(Energy(mixer), 0);
}
