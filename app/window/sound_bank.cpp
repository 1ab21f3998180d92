#include "app/window/sound_bank.h"

#include <cctype>
#include <cmath>

namespace trelvona {

namespace {

constexpr float kTau = 6.28318530718f;

std::vector<float> Samples(float seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * SoundBank::kRate));
}
float T(size_t i) { return static_cast<float>(i) / SoundBank::kRate; }
// Soft start and end so a clip never clicks.
float Envelope(size_t i, size_t n, float attack, float release) {
  float t = T(i), left = T(n - i);
  float e = 1;
  if (t < attack) e = t / attack;
  if (left < release) e = std::min(e, left / release);
  return e;
}

std::vector<float> EngineHum() {
  // Exactly one second of whole cycles at 55 Hz, so the loop is seamless at any pitch.
  auto s = Samples(1.f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = T(i);
    float saw = 2 * (t * 55 - std::floor(t * 55 + 0.5f));
    s[i] = 0.35f * saw + 0.25f * std::sin(kTau * 110 * t) + 0.1f * std::sin(kTau * 165 * t);
  }
  return s;
}

std::vector<float> Horn() {
  auto s = Samples(0.6f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = T(i);
    float a = std::sin(kTau * 400 * t) > 0 ? 1.f : -1.f;
    float b = std::sin(kTau * 500 * t) > 0 ? 1.f : -1.f;
    s[i] = 0.22f * (a + b) * Envelope(i, s.size(), 0.01f, 0.03f);
  }
  return s;
}

std::vector<float> Beep() {
  auto s = Samples(0.12f);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.5f * std::sin(kTau * 1000 * T(i)) * Envelope(i, s.size(), 0.005f, 0.02f);
  return s;
}

std::vector<float> Blink() {
  auto s = Samples(0.04f);
  unsigned noise = 12345;
  for (size_t i = 0; i < s.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    float n = static_cast<float>((noise >> 16) & 0x7FFF) / 16384.f - 1.f;
    s[i] = 0.6f * n * std::exp(-T(i) * 150);
  }
  return s;
}

std::vector<float> Music() {
  // Four bars of a minor arpeggio over a bass note, 4 s, looping.
  const float notes[] = {220.f, 261.63f, 329.63f, 392.f, 349.23f, 293.66f, 261.63f, 246.94f};
  const float bass[] = {110.f, 87.31f, 98.f, 82.41f};
  auto s = Samples(4.f);
  const size_t step = s.size() / 16;
  for (size_t i = 0; i < s.size(); ++i) {
    size_t k = i / step;
    size_t into = i % step;
    float t = T(i);
    float lead = std::sin(kTau * notes[k % 8] * t) * std::exp(-T(into) * 6);
    float low = std::sin(kTau * bass[(k / 4) % 4] * t);
    s[i] = (0.25f * lead + 0.15f * low) * Envelope(into, step, 0.004f, 0.004f);
  }
  return s;
}

std::vector<float> SoftTone() {
  auto s = Samples(0.5f);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.2f * std::sin(kTau * 440 * T(i)) * Envelope(i, s.size(), 0.05f, 0.2f);
  return s;
}

}  // namespace

SoundBank::SoundBank() {
  clips_["engine"] = EngineHum();
  clips_["horn"] = Horn();
  clips_["beep"] = Beep();
  clips_["blink"] = Blink();
  clips_["music"] = Music();
  fallback_ = SoftTone();
}

const std::vector<float>& SoundBank::Clip(const std::string& name) const {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  // Scene clip names carry their own decoration ("HornSound", "Engine_Loop"): a known
  // sound's name anywhere in the clip name, in any case, picks it.
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& [known, samples] : clips_)
    if (lower.find(known) != std::string::npos) return samples;
  return fallback_;
}

}  // namespace trelvona
