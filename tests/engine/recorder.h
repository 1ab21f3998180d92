#pragma once
// A component that writes "Label.Hook" to a shared log for every engine call it gets,
// and runs an optional action per hook, so a test can make one component act on
// others in the middle of a frame and then check the order of everything that happened.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class Recorder : public Component {
  TRELVONA_COMPONENT(Recorder)
 public:
  using Log = std::vector<std::string>;
  Recorder(std::shared_ptr<Log> log, std::string label);
  ~Recorder() override;
  // What the log holds, leaving it empty for the next step of a test.
  static Log Take(Log& log);

  // Hooks that add nothing but noise to a log (Update every frame) can be left out.
  std::vector<std::string> quiet;
  // Runs after the hook of that name is logged, e.g. on["Update"].
  std::map<std::string, std::function<void()>> on;
  // Set when the component's memory is released.
  std::shared_ptr<bool> freed = std::make_shared<bool>(false);

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;

  const std::string& label() const { return label_; }

 private:
  void Note(const std::string& hook);

  std::shared_ptr<Log> log_;
  std::string label_;
};

}  // namespace trelvona
