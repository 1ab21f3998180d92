/*
 * Runs a test script against the game line by line and stops at the first line that does not
 * succeed. Text passes from RunFile to RunText, Tokenize splits a line into words, and Dispatch
 * picks a handler by the first word. Handlers find what a line names through Resolve, then act on
 * the engine directly or through a runtime hook, after checking that the hook is set. Lines share
 * the frame length, the game's state and a mark of how much of the log was already checked, so
 * their order in a script matters.
 */
#include "app/runtime/script_runner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

#include "app/runtime/game_runtime.h"
#include "app/runtime/profile_alerts.h"
#include "app/runtime/reference_walk.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/collider.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/number_text.h"
#include "platform/engine/renderer.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/toggle.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {

// The status decides the exit code in RunText: Err means the line could not be carried out (2),
// Fail means it ran but the outcome was not the wanted one (1).
LineResult Ok(std::string msg = "") { return {LineStatus::Ok, std::move(msg)}; }
LineResult Err(std::string msg) { return {LineStatus::Error, std::move(msg)}; }
LineResult Fail(std::string msg) { return {LineStatus::Failed, std::move(msg)}; }

// Every number of a script line reads through the one strict parser: decimal, finite,
// the whole word.
bool ParseNumber(const std::string& s, double& out) {
  // On a bad word `out` keeps its old value, so a caller that ignores the result must set a
  // default first, as ExpectKey does with 0.
  std::optional<double> n = ParseDecimal(s);
  if (n) out = *n;
  return n.has_value();
}

// Limits of the time lines: a frame longer than a minute, a time scale above 100 or a
// run longer than a day is a typing error, and each would keep the game busy for ages.
constexpr double kMaxFrameSeconds = 60;
constexpr double kMaxTimeScale = 100;
constexpr double kMaxRunSeconds = 86400;
// The usage texts spell these limits out by hand, so change both together. This one must also fit
// an int, since Dispatch casts the step count to int.
constexpr long long kMaxSteps = 10000000;
// A failed line quotes at most this much of what it was given.
constexpr std::size_t kQuoteLimit = 200;

// Puts one space between words whatever the line had between them, so text with wider gaps has to
// be quoted to survive. A `from` past the end gives an empty string.
std::string Join(const std::vector<std::string>& w, size_t from) {
  std::string out;
  for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
  return out;
}

// Lets operations and setters look up objects by the same reference syntax as the script itself.
// It holds plain references, so it must not outlive the runner or the engine.
class ScriptResolver : public Resolver {
 public:
  explicit ScriptResolver(ScriptRunner& r, Engine& e) : runner_(r), engine_(e) {}
  GameObject* FindObject(const std::string& path) override {
    ScriptRunner::Target t;
    std::string err;
    // The reason for a failed lookup is dropped here; the caller sees only null.
    if (!runner_.Resolve(path, t, err)) return nullptr;
    if (t.object) return t.object;
    return t.component ? t.component->gameObject() : nullptr;
  }
  Material* FindMaterial(const std::string& name) override { return engine_.FindMaterial(name); }

 private:
  ScriptRunner& runner_;
  Engine& engine_;
};

}  // namespace

// ---- words --------------------------------------------------------------------

bool ScriptRunner::Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error) {
  // Splits at blanks outside quotes. Quotes group but do not end a word, so a"b c"d is the one
  // word ab cd, and "" is an empty word.
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string w;
    bool inQuote = false;
    while (i < line.size()) {
      char c = line[i];
      if (inQuote) {
        // Inside quotes a backslash escapes only a quote or another backslash. Before anything
        // else it stays in the text, so "a\n" keeps both the backslash and the n.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w += line[i + 1];
          i += 2;
          continue;
        }
        if (c == '"') {
          inQuote = false;
          ++i;
          continue;
        }
        w += c;
        ++i;
      } else {
        if (c == ' ' || c == '\t' || c == '\r') break;
        if (c == '"') {
          inQuote = true;
          ++i;
          continue;
        }
        w += c;
        ++i;
      }
    }
    // `words` may already hold the earlier words of the line at this point, so callers must not
    // use it after a false return.
    if (inQuote) {
      error = "a quoted word is not closed";
      return false;
    }
    words.push_back(w);
  }
  return true;
}

// ---- references ---------------------------------------------------------------

bool ScriptRunner::Resolve(const std::string& ref, Target& out, std::string& error) {
  // The walk is a temporary that ends with this statement. Shared ownership allows a setter left
  // in `out` to keep the resolver for a write that comes later, as in Set.
  auto resolver = std::make_shared<ScriptResolver>(*this, runtime_.engine());
  return ReferenceWalk(runtime_, std::move(resolver), ref, out).Run(error);
}

// Accepts a reference to an object or to a component on it, which stands for its object. A target
// with neither, such as a material, is an error even though it resolved.
bool ScriptRunner::ResolveObject(const std::string& ref, GameObject*& out, std::string& error) {
  Target t;
  if (!Resolve(ref, t, error)) return false;
  out = t.object ? t.object : (t.component ? t.component->gameObject() : nullptr);
  if (!out) {
    error = "in reference \"" + ref + "\": not an object";
    return false;
  }
  return true;
}

// Takes the referenced component itself if it is a T, otherwise looks for a T on the same game
// object, so a reference to the object or to a sibling component works too. T must provide
// kTypeName for the error text.
template <class T>
bool ScriptRunner::ResolveComponent(const std::string& ref, T*& out, std::string& error) {
  Target t;
  if (!Resolve(ref, t, error)) return false;
  out = t.component ? dynamic_cast<T*>(t.component) : nullptr;
  if (!out) {
    GameObject* o = t.object ? t.object : (t.component ? t.component->gameObject() : nullptr);
    if (o) out = o->GetComponent<T>();
  }
  if (!out) {
    error = "in reference \"" + ref + "\": no " + T::kTypeName + " there";
    return false;
  }
  return true;
}

// Tries true or false, then a number, then a reference, and falls back to text. Tokenize has
// already removed the quotes, so "12" in quotes still becomes a number and a quoted word starting
// with / is still resolved.
bool ScriptRunner::ParseArg(const std::string& word, Value& out, std::string& error) {
  double n;
  if (word == "true" || word == "false") {
    out = Value::Bool(word == "true");
    return true;
  }
  if (ParseNumber(word, n)) {
    out = Value::Number(n);
    return true;
  }
  if (!word.empty() && (word[0] == '/' || word[0] == '@' || word[0] == '$')) {
    Target t;
    // A word that looks like a reference but does not resolve is an error, not text, so a mistyped
    // path cannot slip through as a string.
    if (!Resolve(word, t, error)) return false;
    // The value goes first: a target that carries one stands for that value, whatever else is set
    // in it. Expect and Print use the same order.
    if (t.hasValue)
      out = t.value;
    else if (t.component)
      out = Value::Comp(t.component);
    else if (t.material)
      out = Value::Mat(t.material);
    else
      out = Value::Object(t.object);
    return true;
  }
  out = Value::String(word);
  return true;
}

// ---- running ------------------------------------------------------------------

int ScriptRunner::RunFile(const std::string& path) {
  // The error code keeps is_directory from throwing; a missing path simply gives false and is
  // reported by the open below. Folders are caught here because on some systems opening one as a
  // file succeeds.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::fprintf(stderr, "%s: cannot run the script: it is a folder, not a file\n", path.c_str());
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open the script: %s\n", path.c_str(), std::strerror(errno));
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    return 2;
  }
  return RunText(ss.str(), path);
}

// Returns 0 when every line succeeded, 1 when a line failed and 2 when a line could not be carried
// out. Later lines do not run after the first such line.
int ScriptRunner::RunText(const std::string& text, const std::string& label) {
  // Editors that save with a byte-order mark put it before the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first word, which would then match no command
  // and hide a leading #.
  std::istringstream in(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? text.substr(kByteOrderMark.size())
                                                                                    : text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts blank and comment lines too, so the number in an error matches the one an editor
    // shows.
    ++number;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (verbose) std::printf("%s\n", Clipped(std::string_view(line).substr(first), kQuoteLimit).c_str());
    LineResult r = RunLine(line);
    if (r.status == LineStatus::Ok) {
      if (!r.message.empty()) std::printf("%s\n", r.message.c_str());
      continue;
    }
    // Flushed before writing to stderr so that, when both go to one terminal or file, the printed
    // lines come before the error that ended the run.
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: %s\n", label.c_str(), number, Clipped(r.message, 4 * kQuoteLimit).c_str());
    return r.status == LineStatus::Failed ? 1 : 2;
  }
  std::fflush(stdout);
  return 0;
}

LineResult ScriptRunner::RunLine(const std::string& line) {
  // The log mark is set once, before the first line runs, so `expect log` does not match what was
  // logged while the game was starting.
  if (!logSeenInit_) {
    logSeen_ = Log::Count();
    logSeenInit_ = true;
  }
  std::vector<std::string> w;
  std::string error;
  if (!Tokenize(line, w, error)) return Err(error);
  // An empty quoted first word is fine here: index 0 of an empty string reads its terminating
  // null, and Dispatch then reports an unknown line.
  if (w.empty() || w[0][0] == '#') return Ok();
  auto* alerts = runtime_.engine().Service<ProfileAlerts>();
  // Taken before the line runs so that only failures during this line count. A line that already
  // ended in Err or Fail keeps its own message.
  std::size_t failuresBefore = alerts ? alerts->saveFailures() : 0;
  LineResult result = Dispatch(w);
  // A line that made the game lose track of what it saved fails, whatever it was meant to do.
  if (result.status == LineStatus::Ok && alerts && alerts->saveFailures() > failuresBefore)
    return Fail("the profile could not be saved (" + alerts->lastSaveError() +
                "); the game keeps the changes and saves them once it can");
  return result;
}

LineResult ScriptRunner::Dispatch(const std::vector<std::string>& w) {
  const std::string& cmd = w[0];
  auto need = [&](size_t n, const char* usage) -> bool { return w.size() >= n && (usage != nullptr); };
  if (cmd == "scene") return Scene(w);
  if (cmd == "dt") {
    double v;
    // Zero is refused because Run advances by this length and would not reach its end with it.
    if (w.size() != 2 || !ParseNumber(w[1], v) || v <= 0 || v > kMaxFrameSeconds)
      return Err("usage: dt SECONDS (a number above 0, at most 60)");
    dt_ = static_cast<float>(v);
    return Ok();
  }
  if (cmd == "timescale") {
    double v;
    if (w.size() != 2 || !ParseNumber(w[1], v) || v < 0 || v > kMaxTimeScale)
      return Err("usage: timescale VALUE (a number from 0 to 100)");
    runtime_.engine().time().timeScale = static_cast<float>(v);
    return Ok();
  }
  if (cmd == "step") {
    // A bare `step` runs one frame. A bad count empties the optional and gives the usage text,
    // while 0 is accepted and runs nothing.
    std::optional<long long> n = 1;
    if (w.size() == 2) n = ParseWhole(w[1], 0, kMaxSteps);
    if (w.size() > 2 || !n) return Err("usage: step [N] (a whole number from 0 to 10000000)");
    StepFrames(static_cast<int>(*n));
    return Ok();
  }
  if (cmd == "run") return Run(w);
  if (cmd == "press") return Press(w);
  if (cmd == "hold") return Hold(w, true);
  if (cmd == "release") return Hold(w, false);
  if (cmd == "toggle") return ToggleLine(w);
  if (cmd == "type") return Type(w);
  if (cmd == "call") return Call(w);
  if (cmd == "set") return Set(w);
  if (cmd == "key") return Key(w);
  if (cmd == "drive") return Drive(w);
  if (cmd == "place") return Place(w);
  if (cmd == "contact") return Contact(w);
  if (cmd == "collide") return Collide(w);
  if (cmd == "ad") return Ad(w);
  if (cmd == "web") return Web(w);
  if (cmd == "clock") return Clock(w);
  if (cmd == "click") return Click(w);
  if (cmd == "net") return Net(w);
  if (cmd == "expect") return Expect(w);
  if (cmd == "print") return Print(w);
  (void)need;
  return Err("unknown line \"" + cmd + "\"");
}

void ScriptRunner::StepFrames(int n) {
  for (int i = 0; i < n; ++i) runtime_.Step(dt_);
}

LineResult ScriptRunner::Scene(const std::vector<std::string>& w) {
  if (w.size() != 2) return Err("usage: scene INDEX|NAME");
  Engine& e = runtime_.engine();
  double idx;
  std::shared_ptr<AsyncOperation> op;
  // A word that reads as a number is taken as a build index, so a scene whose name is a number can
  // be loaded only by its index.
  if (ParseNumber(w[1], idx)) {
    if (!e.FindBuildEntry(static_cast<int>(idx))) return Err("no scene with build index " + w[1]);
    op = e.LoadSceneAsync(static_cast<int>(idx));
  } else {
    if (!e.FindBuildEntry(w[1])) return Err("no scene named \"" + w[1] + "\"");
    op = e.LoadSceneAsync(w[1]);
  }
  // A scene of any size loads in well under this many frames.
  for (int i = 0; i < 100000 && op && !op->isDone; ++i) runtime_.Step(dt_);
  // The frame cap turns a load that never ends into an error instead of a hang. `error` is read
  // only once the load is done.
  if (!op || !op->isDone) return Err("the scene did not finish loading");
  if (!op->error.empty()) return Err("the scene could not be loaded: " + op->error);
  runtime_.Step(dt_);  // every component of the new scene starts in this frame
  return Ok();
}

// Rounds up to whole frames: with dt 0.25, `run 1` steps 4 frames and `run 1.1` steps 5, which is
// 1.25 seconds. The count adds up frame lengths and does not look at the time scale; `run 0` steps
// nothing.
LineResult ScriptRunner::Run(const std::vector<std::string>& w) {
  double seconds;
  if (w.size() != 2 || !ParseNumber(w[1], seconds) || seconds < 0 || seconds > kMaxRunSeconds)
    return Err("usage: run SECONDS (a number from 0 to 86400)");
  double passed = 0;
  while (passed + 1e-9 < seconds) {
    runtime_.Step(dt_);
    passed += dt_;
  }
  return Ok();
}

LineResult ScriptRunner::Press(const std::vector<std::string>& w) {
  if (w.size() != 2) return Err("usage: press REF");
  Button* b;
  std::string err;
  if (!ResolveComponent(w[1], b, err)) return Err(err);
  // A press the button refuses still counts as success, and is mentioned only in verbose mode. A
  // script that depends on the press has to check its effect with `expect`.
  bool ran = b->Press();
  if (!ran && verbose) return Ok("ignored: " + b->gameObject()->Path() + " cannot be pressed now");
  return Ok();
}

// Serves both `hold` and `release`; only `hold` takes a value, which is 1 when left out.
LineResult ScriptRunner::Hold(const std::vector<std::string>& w, bool hold) {
  if ((hold && (w.size() < 2 || w.size() > 3)) || (!hold && w.size() != 2))
    return Err(hold ? "usage: hold REF [VALUE]" : "usage: release REF");
  Target t;
  std::string err;
  if (!Resolve(w[1], t, err)) return Err(err);
  double value = 1;
  if (hold && w.size() == 3 && !ParseNumber(w[2], value)) return Err("the hold value is not a number");
  // An input widget is any component with bound Hold(value) and Release() operations.
  std::vector<Component*> candidates;
  // A component named in the reference is tried before the others on its object. It then appears
  // twice in the list, which does no harm: the second try finds the same operations as the first.
  if (t.component) candidates.push_back(t.component);
  GameObject* o = t.object ? t.object : (t.component ? t.component->gameObject() : nullptr);
  if (o)
    for (auto& c : o->components()) candidates.push_back(c.get());
  for (auto* c : candidates) {
    // `op` points into `f`, so the operation has to be invoked before this iteration ends.
    Fields f;
    f.target = c;
    c->Describe(f);
    OperationEntry* op = f.FindOperation(hold ? "Hold" : "Release");
    if (!op) continue;
    std::vector<Value> args;
    if (hold) args.push_back(Value::Number(value));
    // No resolver is passed, as the only argument there can be is a number and there is no name to
    // look up.
    auto e = op->invoke(args, nullptr);
    if (!e.empty()) return Err(e);
    return Ok();
  }
  return Err("in reference \"" + w[1] + "\": no input widget there");
}

LineResult ScriptRunner::ToggleLine(const std::vector<std::string>& w) {
  if (w.size() != 3 || (w[2] != "on" && w[2] != "off")) return Err("usage: toggle REF on|off");
  Toggle* t;
  std::string err;
  if (!ResolveComponent(w[1], t, err)) return Err(err);
  if (!t->PlayerSet(w[2] == "on") && verbose) return Ok("ignored: the toggle cannot be changed now");
  return Ok();
}

LineResult ScriptRunner::Type(const std::vector<std::string>& w) {
  if (w.size() != 3) return Err("usage: type REF TEXT");
  InputField* f;
  std::string err;
  if (!ResolveComponent(w[1], f, err)) return Err(err);
  if (!f->PlayerType(w[2]) && verbose) return Ok("ignored: the field cannot be typed into now");
  return Ok();
}

// A component reference tries that component alone, while an object reference tries its components
// in order. The first one with an operation of that name is used, and if it reports an error the
// search does not go on to the next.
LineResult ScriptRunner::Call(const std::vector<std::string>& w) {
  if (w.size() < 3) return Err("usage: call REF OPERATION [ARG...]");
  Target t;
  std::string err;
  if (!Resolve(w[1], t, err)) return Err(err);
  std::vector<Component*> candidates;
  if (t.component)
    candidates.push_back(t.component);
  else if (t.object)
    for (auto& c : t.object->components()) candidates.push_back(c.get());
  if (candidates.empty()) return Err("in reference \"" + w[1] + "\": not a component");
  // All arguments are read before anything is invoked, so a bad one ends the line without having
  // called the operation.
  std::vector<Value> args;
  for (size_t i = 3; i < w.size(); ++i) {
    Value v;
    if (!ParseArg(w[i], v, err)) return Err(err);
    args.push_back(v);
  }
  for (auto* c : candidates) {
    Fields f;
    f.target = c;
    c->Describe(f);
    OperationEntry* op = f.FindOperation(w[2]);
    if (!op) continue;
    // Lives on the stack for this one call, so an operation must not keep the pointer after it
    // returns.
    ScriptResolver resolver(*this, runtime_.engine());
    auto e = op->invoke(args, &resolver);
    if (!e.empty()) return Err(std::string(c->TypeName()) + "." + w[2] + ": " + e);
    return Ok();
  }
  return Err("no operation \"" + w[2] + "\" at " + w[1]);
}

LineResult ScriptRunner::Set(const std::vector<std::string>& w) {
  if (w.size() < 3) return Err("usage: set REF VALUE");
  Target t;
  std::string err;
  if (!Resolve(w[1], t, err)) return Err(err);
  // Some references resolve to things that can be read but not written; those leave `set` empty.
  if (!t.set) return Err("in reference \"" + w[1] + "\": not something that can be set");
  Value v;
  // One word is a single value, several become a list: `set REF 1 2 3` writes a list of three
  // numbers. Text with spaces must therefore be quoted, or it arrives as a list of words.
  if (w.size() == 3) {
    if (!ParseArg(w[2], v, err)) return Err(err);
  } else {
    std::vector<Value> list;
    for (size_t i = 2; i < w.size(); ++i) {
      Value x;
      if (!ParseArg(w[i], x, err)) return Err(err);
      list.push_back(x);
    }
    v = Value::List(list);
  }
  auto e = t.set(v);
  if (!e.empty()) return Err("cannot set " + w[1] + ": " + e);
  return Ok();
}

LineResult ScriptRunner::Key(const std::vector<std::string>& w) {
  auto& h = runtime_.hooks();
  if (w.size() >= 2 && w[1] == "set") {
    if (w.size() != 6 || (w[2] != "secure" && w[2] != "plain") || (w[4] != "int" && w[4] != "string"))
      return Err("usage: key set secure|plain KEY int|string VALUE");
    if (!h.keySet) return Err("not available: the profile stores");
    // Checked before the hook is called, so a number that is malformed or does not fit 32 bits
    // never reaches the store. The hook gets the text itself and a flag saying it is an int.
    if (w[4] == "int" && !ParseInt32(w[5])) return Err("the value \"" + w[5] + "\" is not a 32-bit whole number");
    auto e = h.keySet(w[2], w[3], w[4] == "int", w[5]);
    return e.empty() ? Ok() : Err(e);
  }
  if (w.size() >= 2 && w[1] == "delete") {
    if (w.size() != 4 || (w[2] != "secure" && w[2] != "plain")) return Err("usage: key delete secure|plain KEY");
    if (!h.keyDelete) return Err("not available: the profile stores");
    auto e = h.keyDelete(w[2], w[3]);
    return e.empty() ? Ok() : Err(e);
  }
  return Err("usage: key set|delete ...");
}

LineResult ScriptRunner::Drive(const std::vector<std::string>& w) {
  if (w.size() < 3 || w.size() > 5) return Err("usage: drive REF TARGET [KMH] [TIMEOUT]");
  GameObject *car, *target;
  std::string err;
  if (!ResolveObject(w[1], car, err) || !ResolveObject(w[2], target, err)) return Err(err);
  // Used when the line leaves them out. TIMEOUT can be given only after KMH, since the words are
  // read by position.
  double kmh = 20, timeout = 60;
  if (w.size() >= 4 && (!ParseNumber(w[3], kmh) || kmh <= 0 || kmh > 400))
    return Err("the speed is not a number above 0 and at most 400");
  if (w.size() == 5 && (!ParseNumber(w[4], timeout) || timeout <= 0 || timeout > kMaxRunSeconds))
    return Err("the timeout is not a number above 0 and at most 86400");
  if (!runtime_.hooks().drive) return Err("not available: the autopilot");
  auto e = runtime_.hooks().drive(car, target, static_cast<float>(kmh), static_cast<float>(timeout));
  // An error from the autopilot counts as a failed outcome, exit code 1, where the other hooks'
  // errors end the script with 2.
  return e.empty() ? Ok() : Fail(e);
}

LineResult ScriptRunner::Place(const std::vector<std::string>& w) {
  if (w.size() != 3) return Err("usage: place REF TARGET");
  GameObject *obj, *target;
  std::string err;
  if (!ResolveObject(w[1], obj, err) || !ResolveObject(w[2], target, err)) return Err(err);
  // A car teleports through its own body so the simulation stops it where it lands.
  if (auto* car = obj->GetComponent<VehicleController>()) {
    car->Place(target->transform().position(), target->transform().rotation());
    return Ok();
  }
  obj->transform().set_position(target->transform().position());
  obj->transform().set_rotation(target->transform().rotation());
  // Clears the motion the body had before the move, which would otherwise carry it away from the
  // target.
  if (auto* rb = obj->GetComponent<Rigidbody>()) {
    rb->set_velocity({});
    rb->set_angularVelocity({});
  }
  return Ok();
}

namespace {
// Passes null through, so callers need a single check for no object and no collider.
Collider* ColliderOf(GameObject* o) { return o ? o->GetComponent<Collider>() : nullptr; }
}  // namespace

LineResult ScriptRunner::Contact(const std::vector<std::string>& w) {
  if (w.size() != 4 || (w[1] != "enter" && w[1] != "exit")) return Err("usage: contact enter|exit REF OTHER");
  GameObject *a, *b;
  std::string err;
  if (!ResolveObject(w[2], a, err) || !ResolveObject(w[3], b, err)) return Err(err);
  Collider *ca = ColliderOf(a), *cb = ColliderOf(b);
  if (!ca) return Err(a->Path() + " has no collider");
  if (!cb) return Err(b->Path() + " has no collider");
  if (w[1] == "enter")
    runtime_.engine().PinTrigger(ca, cb);
  else
    runtime_.engine().UnpinTrigger(ca, cb);
  return Ok();
}

// A single call for the pair, with no second line to end it, where `contact` has an enter and an
// exit.
LineResult ScriptRunner::Collide(const std::vector<std::string>& w) {
  if (w.size() != 3) return Err("usage: collide REF OTHER");
  GameObject *a, *b;
  std::string err;
  if (!ResolveObject(w[1], a, err) || !ResolveObject(w[2], b, err)) return Err(err);
  Collider *ca = ColliderOf(a), *cb = ColliderOf(b);
  if (!ca) return Err(a->Path() + " has no collider");
  if (!cb) return Err(b->Path() + " has no collider");
  runtime_.engine().DeliverCollision(ca, cb);
  return Ok();
}

LineResult ScriptRunner::Ad(const std::vector<std::string>& w) {
  // `skip` is accepted for rewarded ads only; an interstitial with it gets the usage text.
  bool rewarded =
      w.size() == 3 && w[1] == "rewarded" && (w[2] == "fill" || w[2] == "nofill" || w[2] == "skip" || w[2] == "fail");
  bool inter = w.size() == 3 && w[1] == "interstitial" && (w[2] == "fill" || w[2] == "nofill" || w[2] == "fail");
  if (!rewarded && !inter) return Err("usage: ad rewarded fill|nofill|skip|fail, or ad interstitial fill|nofill|fail");
  if (!runtime_.hooks().ad) return Err("not available: ads");
  auto e = runtime_.hooks().ad(w[1], w[2]);
  return e.empty() ? Ok() : Err(e);
}

LineResult ScriptRunner::Web(const std::vector<std::string>& w) {
  // Stays 0 for the offline form, which has no status and passes an empty body. Otherwise it is
  // the parsed status, or empty when that is not a whole number from 100 to 599, which gives the
  // usage text.
  std::optional<long long> status = 0;
  bool offline = w.size() == 3 && w[2] == "offline";
  if (!offline && w.size() == 4) status = ParseWhole(w[2], 100, 599);
  if (!offline && (w.size() != 4 || !status))
    return Err("usage: web URL STATUS BODY (STATUS 100 to 599), or web URL offline");
  if (!runtime_.hooks().web) return Err("not available: web requests");
  auto e = runtime_.hooks().web(w[1], static_cast<int>(*status), offline ? "" : w[3], offline);
  return e.empty() ? Ok() : Err(e);
}

LineResult ScriptRunner::Clock(const std::vector<std::string>& w) {
  auto& clock = runtime_.engine().clock();
  if (w.size() == 3 && w[1] == "set") {
    if (!clock.Set(w[2])) return Err("\"" + w[2] + "\" is not a date and time like 2026-12-22T10:00:00");
    return Ok();
  }
  double s;
  if (w.size() == 3 && w[1] == "advance" && ParseNumber(w[2], s)) {
    // Tested before the clock moves, so a refused advance leaves it as it was. Neither form of the
    // line steps a frame.
    if (!DeviceClock::InRange(clock.Seconds() + s))
      return Err("clock advance " + w[2] + " takes the clock past the years 1 to 9999");
    clock.Advance(s);
    return Ok();
  }
  return Err("usage: clock set ISO-DATETIME, or clock advance SECONDS");
}

LineResult ScriptRunner::Click(const std::vector<std::string>& w) {
  const char* usage =
      "usage: click X Y (window pixels from the top-left), or click REF (the middle of where REF is drawn)";
  if (w.size() != 2 && w.size() != 3) return Err(usage);
  if (!runtime_.hooks().click) return Err("not available: clicks are the window build's");
  double x, y;
  if (w.size() == 2) {
    GameObject* o = nullptr;
    std::string error;
    if (!ResolveObject(w[1], o, error)) return Err(error);
    float r[4];
    if (!runtime_.hooks().screenRect || !runtime_.hooks().screenRect(o, r))
      return Err(o->Path() + " is not on a shown canvas");
    // Elements 0 and 2 are the two x edges, 1 and 3 the two y edges. A rectangle of 100, 40, 300,
    // 80 is clicked at 200, 60.
    x = (r[0] + r[2]) / 2;
    y = (r[1] + r[3]) / 2;
  } else if (!ParseNumber(w[1], x) || !ParseNumber(w[2], y)) {
    return Err(usage);
  }
  std::string error = runtime_.hooks().click(static_cast<float>(x), static_cast<float>(y));
  return error.empty() ? Ok() : Err(error);
}

LineResult ScriptRunner::Net(const std::vector<std::string>& w) {
  if (w.size() < 2 || (w[1] != "host" && w[1] != "join" && w[1] != "stop") || (w[1] == "join" && w.size() != 3) ||
      (w[1] != "join" && w.size() != 2))
    return Err("usage: net host, net stop, or net join HOST:PORT");
  if (!runtime_.hooks().net) return Err("not available: the room service");
  // The hook receives the whole line, so the action is at index 1 and the address for `join` at
  // index 2.
  auto e = runtime_.hooks().net(w);
  return e.empty() ? Ok() : Err(e);
}

// ---- expectations -------------------------------------------------------------

namespace {
// The tolerance widens ==, <= and >= but not < and >. With 0.0001, a value of 5.00005 passes == 5
// and <= 5, and also > 5. `contains` has no meaning for numbers and gives false.
bool CompareNumbers(double actual, const std::string& op, double expected, double tol) {
  if (op == "==") return std::fabs(actual - expected) <= tol;
  if (op == "!=") return std::fabs(actual - expected) > tol;
  if (op == "<") return actual < expected;
  if (op == "<=") return actual <= expected + tol;
  if (op == ">") return actual > expected;
  if (op == ">=") return actual >= expected - tol;
  return false;
}
// Orders texts character by character, not by numeric value, so "10" comes before "9".
bool CompareTexts(const std::string& actual, const std::string& op, const std::string& expected) {
  if (op == "==") return actual == expected;
  if (op == "!=") return actual != expected;
  if (op == "contains") return actual.find(expected) != std::string::npos;
  if (op == "<") return actual < expected;
  if (op == "<=") return actual <= expected;
  if (op == ">") return actual > expected;
  if (op == ">=") return actual >= expected;
  return false;
}
bool ValidOp(const std::string& op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "contains";
}
}  // namespace

LineResult ScriptRunner::Expect(const std::vector<std::string>& w) {
  if (w.size() >= 2 && (w[1] == "key" || w[1] == "haskey")) return ExpectKey(w);
  if (w.size() >= 2 && w[1] == "log") {
    if (w.size() != 4 || (w[2] != "contains" && w[2] != "lacks")) return Err("usage: expect log contains|lacks TEXT");
    // Looks only at lines logged since the previous `expect log`, and moves the mark on whether or
    // not the text is found. Of two such lines in a row, the second does not see what the first
    // searched.
    auto lines = Log::LinesSince(logSeen_);
    logSeen_ = Log::Count();
    bool found = false;
    for (auto& l : lines)
      if (l.text.find(w[3]) != std::string::npos) {
        found = true;
        break;
      }
    if (w[2] == "contains" && !found) return Fail("expected a log line containing \"" + w[3] + "\", got none");
    if (w[2] == "lacks" && found) return Fail("expected no log line containing \"" + w[3] + "\", got one");
    return Ok();
  }
  if (w.size() >= 2 && w[1] == "event") {
    if (w.size() != 3) return Err("usage: expect event TEXT");
    if (!runtime_.hooks().eventsSince) return Err("not available: analytics");
    auto events = runtime_.hooks().eventsSince(eventsSeen_);
    // An event must equal the text in full, where a log line only has to contain it.
    for (auto& e : events)
      if (e == w[2]) return Ok();
    std::string got = events.empty() ? "none" : "";
    for (auto& e : events) got += (got.empty() ? "" : ", ") + ("\"" + e + "\"");
    return Fail("expected event \"" + w[2] + "\", got " + got);
  }
  if (w.size() < 4 || !ValidOp(w[2])) return Err("usage: expect REF OP VALUE (OP: == != < <= > >= contains)");
  Target t;
  std::string err;
  if (!Resolve(w[1], t, err)) return Err(err);
  std::vector<std::string> expectedWords(w.begin() + 3, w.end());
  double tol = 1e-4;
  // A last word such as ~0.01 replaces the default tolerance and is dropped from the expected
  // value. This happens before the kind of the actual value is known, so an expected text ending
  // in a word like ~abc is reported as a bad tolerance. A lone ~ stays text.
  if (!expectedWords.empty() && expectedWords.back().size() > 1 && expectedWords.back()[0] == '~') {
    if (!ParseNumber(expectedWords.back().substr(1), tol)) return Err("the tolerance is not a number");
    expectedWords.pop_back();
  }
  Value actual = t.hasValue    ? t.value
                 : t.component ? Value::Comp(t.component)
                 : t.material  ? Value::Mat(t.material)
                               : Value::Object(t.object);
  std::string expectedText = Join(expectedWords, 0);
  auto failure = [&]() {
    return Fail("expected " + w[1] + " " + w[2] + " " + expectedText + ", got " +
                (actual.kind == Value::Kind::String ? "\"" + actual.text + "\"" : actual.ToString()));
  };
  const std::string& op = w[2];
  switch (actual.kind) {
    case Value::Kind::Number: {
      double e;
      // true and false are accepted for a number and stand for 1 and 0.
      if (expectedWords.size() != 1 || !ParseNumber(expectedWords[0], e)) {
        if (expectedWords.size() == 1 && (expectedWords[0] == "true" || expectedWords[0] == "false"))
          e = expectedWords[0] == "true" ? 1 : 0;
        else
          return Err("expected a number to compare with " + w[1] + ", got \"" + expectedText + "\"");
      }
      return CompareNumbers(actual.number, op, e, tol) ? Ok() : failure();
    }
    case Value::Kind::Bool: {
      if (expectedWords.size() != 1 || (expectedWords[0] != "true" && expectedWords[0] != "false"))
        return Err("expected true or false to compare with " + w[1]);
      bool e = expectedWords[0] == "true";
      bool ok = op == "==" ? actual.b == e : op == "!=" ? actual.b != e : false;
      // Other operators end here as a misuse of the line, before `ok`, which is false for them,
      // could be reported as a failed expectation.
      if (op != "==" && op != "!=") return Err("booleans compare with == or !=");
      return ok ? Ok() : failure();
    }
    case Value::Kind::Vec3:
    case Value::Kind::Color: {
      std::vector<double> nums;
      for (auto& x : expectedWords) {
        double d;
        if (!ParseNumber(x, d)) return Err("expected numbers to compare with " + w[1] + ", got \"" + x + "\"");
        nums.push_back(d);
      }
      // Colours are compared as bytes, so a script writes all four channels, alpha included, on
      // that scale. Their tolerance is fixed at 0.5, and a ~ word has no effect on them.
      std::vector<double> got;
      if (actual.kind == Value::Kind::Vec3)
        got = {actual.vec.x, actual.vec.y, actual.vec.z};
      else
        got = {double(Color::ToByte(actual.color.r)), double(Color::ToByte(actual.color.g)),
               double(Color::ToByte(actual.color.b)), double(Color::ToByte(actual.color.a))};
      if (nums.size() != got.size())
        return Err("expected " + std::to_string(got.size()) + " numbers to compare with " + w[1]);
      if (op != "==" && op != "!=") return Err("vectors and colours compare with == or !=");
      bool same = true;
      for (size_t k = 0; k < got.size(); ++k)
        if (std::fabs(got[k] - nums[k]) > (actual.kind == Value::Kind::Color ? 0.5 : tol)) same = false;
      // == needs every component to match, while != passes as soon as one differs.
      return (op == "==") == same ? Ok() : failure();
    }
    // An empty value compares as the text null, so `expect REF == null` checks for it.
    case Value::Kind::None: return CompareTexts("null", op, expectedText) ? Ok() : failure();
    default: {
      // Strings compare by their raw text; objects, components and materials compare by the text
      // ToString gives them.
      std::string a = actual.kind == Value::Kind::String ? actual.text : actual.ToString();
      return CompareTexts(a, op, expectedText) ? Ok() : failure();
    }
  }
}

LineResult ScriptRunner::ExpectKey(const std::vector<std::string>& w) {
  auto& h = runtime_.hooks();
  if (w[1] == "haskey") {
    if (w.size() != 5 || (w[2] != "secure" && w[2] != "plain") || (w[4] != "true" && w[4] != "false"))
      return Err("usage: expect haskey secure|plain KEY true|false");
    if (!h.keyHas) return Err("not available: the profile stores");
    bool has = h.keyHas(w[2], w[3]);
    if (has != (w[4] == "true"))
      return Fail("expected haskey " + w[2] + " " + w[3] + " " + w[4] + ", got " + (has ? "true" : "false"));
    return Ok();
  }
  if (w.size() < 6 || (w[2] != "secure" && w[2] != "plain") || !ValidOp(w[4]))
    return Err("usage: expect key secure|plain KEY OP VALUE");
  if (!h.keyGet) return Err("not available: the profile stores");
  std::string type;
  std::string actual = h.keyGet(w[2], w[3], type);
  std::string expected = Join(w, 5);
  double e, a;
  // The comparison is numeric only if the expected value is a number and the store reports an int
  // or no type. A key stored as a string compares as text even when both sides look like numbers.
  bool numeric = ParseNumber(expected, e) && (type == "int" || type.empty());
  if (numeric) {
    // An empty stored value counts as 0 here, so `== 0` passes for a key with no type and no
    // value, and the failure text below shows 0 for it too.
    a = 0;
    if (!actual.empty()) ParseNumber(actual, a);
    if (CompareNumbers(a, w[4], e, 1e-9)) return Ok();
  } else if (CompareTexts(actual, w[4], expected)) {
    return Ok();
  }
  return Fail("expected key " + w[2] + " " + w[3] + " " + w[4] + " " + expected + ", got " +
              (numeric ? (actual.empty() ? "0" : actual) : "\"" + actual + "\""));
}

LineResult ScriptRunner::Print(const std::vector<std::string>& w) {
  if (w.size() != 2) return Err("usage: print REF");
  Target t;
  std::string err;
  if (!Resolve(w[1], t, err)) return Err(err);
  if (t.hasValue) return Ok(t.value.ToString());
  if (t.component) {
    Fields f;
    f.target = t.component;
    t.component->Describe(f);
    std::string out = t.component->gameObject()->Path() + ":" + t.component->TypeName();
    for (auto& e : f.entries()) out += "\n  " + e.name + " = " + e.access->Get().ToString();
    return Ok(out);
  }
  if (t.material) return Ok("material " + t.material->name());
  // Reached when the target has no value, component or material, so a successful Resolve must have
  // set an object. The mark shows the object's own flag only, and the list below goes one level
  // deep.
  std::string out = t.object->Path() + (t.object->activeSelf() ? "" : " (inactive)");
  for (auto& c : t.object->components()) out += "\n  :" + std::string(c->TypeName());
  for (auto& c : t.object->children()) out += "\n  /" + c->name();
  return Ok(out);
}

}  // namespace trelvona
