#pragma once
// The game's sounds, made in code at start: an engine hum, the horn, the parking beep,
// the indicator click, a short music loop, and a soft tone for any other clip name.
#include <map>
#include <string>
#include <vector>

namespace trelvona {

class SoundBank {
 public:
  static constexpr int kRate = 48000;
  SoundBank();
  // Mono samples in −1..1 for a clip name; unknown names get the soft tone.
  const std::vector<float>& Clip(const std::string& name) const;
  bool Knows(const std::string& name) const { return clips_.count(name) > 0; }

 private:
  std::map<std::string, std::vector<float>> clips_;
  std::vector<float> fallback_;
};

}  // namespace trelvona
