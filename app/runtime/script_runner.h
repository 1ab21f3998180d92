#pragma once
// The automation script interpreter: one line at a time against a running game. The
// headless runner feeds it a file; the window build's console feeds it typed lines.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace trelvona {

class GameRuntime;
class GameObject;
class Component;
class Material;

enum class LineStatus { Ok, Failed /* expectation */, Error /* not understood */ };

struct LineResult {
  LineStatus status = LineStatus::Ok;
  std::string message;  // what to print (the value for `print`, or what went wrong)
};

class ScriptRunner {
 public:
  explicit ScriptRunner(GameRuntime& runtime) : runtime_(runtime) {}

  bool verbose = false;
  // Runs a whole file; returns the exit status (0 ok, 1 failed expectation, 2 error)
  // after printing what went wrong as "FILE:LINE: ...".
  int RunFile(const std::string& path);
  int RunText(const std::string& text, const std::string& label);
  LineResult RunLine(const std::string& line);

  static bool Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error);

  // What a reference points at.
  struct Target {
    GameObject* object = nullptr;
    Component* component = nullptr;
    Material* material = nullptr;
    bool hasValue = false;  // a field or property value, below
    Value value;
    // Writes the value back when the reference ends in a settable field or property.
    std::function<std::string(const Value&)> set;
    std::vector<std::string> stepsTaken;
  };
  // Resolves a reference; on failure `error` says which part did not resolve.
  bool Resolve(const std::string& ref, Target& out, std::string& error);

 private:
  LineResult Dispatch(const std::vector<std::string>& w);
  LineResult Scene(const std::vector<std::string>& w);
  LineResult Run(const std::vector<std::string>& w);
  LineResult Press(const std::vector<std::string>& w);
  LineResult Hold(const std::vector<std::string>& w, bool hold);
  LineResult ToggleLine(const std::vector<std::string>& w);
  LineResult Type(const std::vector<std::string>& w);
  LineResult Call(const std::vector<std::string>& w);
  LineResult Set(const std::vector<std::string>& w);
  LineResult Key(const std::vector<std::string>& w);
  LineResult Drive(const std::vector<std::string>& w);
  LineResult Place(const std::vector<std::string>& w);
  LineResult Contact(const std::vector<std::string>& w);
  LineResult Collide(const std::vector<std::string>& w);
  LineResult Ad(const std::vector<std::string>& w);
  LineResult Web(const std::vector<std::string>& w);
  LineResult Clock(const std::vector<std::string>& w);
  LineResult Click(const std::vector<std::string>& w);
  LineResult Net(const std::vector<std::string>& w);
  LineResult Expect(const std::vector<std::string>& w);
  LineResult ExpectKey(const std::vector<std::string>& w);
  LineResult Print(const std::vector<std::string>& w);
  void StepFrames(int n);

  bool ResolveObject(const std::string& ref, GameObject*& out, std::string& error);
  template <class T>
  bool ResolveComponent(const std::string& ref, T*& out, std::string& error);
  // A script word as a value: numbers, true/false, text, or a reference.
  bool ParseArg(const std::string& word, Value& out, std::string& error);

  GameRuntime& runtime_;
  float dt_ = 1.f / 60.f;
  size_t logSeen_ = 0;
  bool logSeenInit_ = false;
  size_t eventsSeen_ = 0;
};

}  // namespace trelvona
