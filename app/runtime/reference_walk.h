#pragma once
// One script reference resolved step by step. The head says where the walk starts (an
// engine value, the first component of a type, or a root object); each step after it
// (".field", "[N]", "/child", ":Type") moves the target on from what was reached so far.
#include <memory>
#include <string>
#include <vector>

#include "app/runtime/script_runner.h"

namespace trelvona {

class Engine;
class FieldAccess;
class Fields;
class Resolver;

class ReferenceWalk {
 public:
  // `resolver` finds the objects that a value written through the target names.
  ReferenceWalk(GameRuntime& runtime, std::shared_ptr<Resolver> resolver, const std::string& ref,
                ScriptRunner::Target& out);
  // False with `error` saying which part of the reference did not resolve.
  bool Run(std::string& error);

 private:
  bool Fail(const std::string& what);
  // The reference from `from` up to the next character that `stop` accepts.
  std::string WordFrom(size_t from, bool (*stop)(char)) const;

  bool Head();
  bool EngineValue();
  bool FirstComponent();
  bool RootObject();

  bool Step();
  bool ChildStep();
  bool ComponentStep();
  bool IndexStep();
  bool DotStep();
  bool MaterialCall();
  bool RecordField(const std::string& name);
  bool ComponentField(const std::string& name);
  bool ObjectProperty(const std::string& name);
  // A list or record field ends the walk as the whole value.
  void EndOnWholeField();

  // Continues the walk in `acc`: into it when it holds a list or record, or onto its
  // value; false when that value is an empty reference.
  bool EnterField(std::shared_ptr<FieldAccess> acc);
  bool EnterValue(const Value& v);
  void WriteThrough(std::shared_ptr<FieldAccess> acc);
  GameObject* CurrentObject() const;

  GameRuntime& runtime_;
  Engine& engine_;
  std::shared_ptr<Resolver> resolver_;
  const std::string& ref_;
  ScriptRunner::Target& out_;
  size_t at_ = 0;
  std::string error_;
  // Keeps nested field lists alive while the walk goes through records.
  std::vector<std::shared_ptr<Fields>> keep_;
  std::shared_ptr<FieldAccess> field_;  // the field reached last, if the walk is in one
};

}  // namespace trelvona
