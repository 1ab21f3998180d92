/*
 * Writes each hook to the shared log as "Label.Hook" and then runs the action a test attached to
 * it; the trigger hooks add the other collider's name.
 */
#include "tests/engine/recorder.h"

#include <algorithm>
#include <utility>

#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"

namespace trelvona {

Recorder::Recorder(std::shared_ptr<Log> log, std::string label) : log_(std::move(log)), label_(std::move(label)) {}

// Tests keep a copy of this shared flag, so it can be read after the component is gone.
Recorder::~Recorder() { *freed = true; }

Recorder::Log Recorder::Take(Log& log) { return std::exchange(log, {}); }

void Recorder::OnTriggerEnter(Collider* other) { Note("TriggerEnter(" + other->name() + ")"); }
void Recorder::OnTriggerStay(Collider* other) { Note("TriggerStay(" + other->name() + ")"); }
void Recorder::OnTriggerExit(Collider* other) { Note("TriggerExit(" + other->name() + ")"); }

// `quiet` and `on` are matched against the full text, so a trigger hook needs its argument, as in
// "TriggerEnter(Gate)". A quiet hook still runs its action.
void Recorder::Note(const std::string& hook) {
  if (std::find(quiet.begin(), quiet.end(), hook) == quiet.end()) log_->push_back(label_ + "." + hook);
  // A copy: the action may replace itself or destroy this component's neighbours.
  if (auto it = on.find(hook); it != on.end()) {
    auto action = it->second;
    action();
  }
}

}  // namespace trelvona
