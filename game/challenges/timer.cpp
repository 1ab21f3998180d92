/*
 * Adds up scaled frame time and writes it to the label as a clock.
 */
#include "game/challenges/timer.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/scene_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void Timer::Describe(Fields& f) {
  f.field("text", text);
  f.field("theTime", theTime);
  f.field("speed", speed);
  f.field("playing", playing);
  f.op("ClicklPlay", &Timer::ClicklPlay);
  f.op("ClicklStop", &Timer::ClicklStop);
}

// Replaces whatever label the scene set with the one on this object.
void Timer::Start() { text = GetComponent<Text>(); }

void Timer::Update() {
  // Time spent under the scene loader's cover is not counted.
  if (!playing || SceneLoader::Covering(engine())) return;
  // With speed 2, ten seconds add 20 to the clock.
  theTime += engine().time().deltaTime * speed;
  if (text) text->text = challenges::ClockText(theTime);
}

void Timer::ClicklPlay() { playing = true; }
// The time is kept, so playing again resumes from it.
void Timer::ClicklStop() { playing = false; }

}  // namespace trelvona
