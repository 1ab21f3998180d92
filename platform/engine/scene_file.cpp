#include "platform/engine/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/ui_event.h"

namespace trelvona {

using json = nlohmann::json;

namespace {

struct LoadError {
  std::string message;
};

Value ToValue(const json& j) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return Value::Bool(j.get<bool>());
  if (j.is_number()) return Value::Number(j.get<double>());
  if (j.is_string()) return Value::String(j.get<std::string>());
  if (j.is_array()) {
    std::vector<Value> list;
    for (auto& e : j) list.push_back(ToValue(e));
    return Value::List(std::move(list));
  }
  Value v;
  v.kind = Value::Kind::Map;
  for (auto& [k, e] : j.items()) v.map[k] = ToValue(e);
  return v;
}

// Looks objects up among the trees being loaded first, then among the live scenes.
class TreeResolver : public Resolver {
 public:
  TreeResolver(Engine& e, const std::vector<GameObject*>& roots) : engine_(e), roots_(roots) {}
  // Objects kept across loads come first: a scene's own copy of a surviving singleton
  // removes itself on arrival, so references must reach the survivor. Then the trees
  // being loaded, then the rest of what is live.
  GameObject* FindObject(const std::string& path) override {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = p.substr(1);
    size_t slash = p.find('/');
    std::string root = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    auto search = [&](const std::vector<GameObject*>& roots, bool keptOnly) -> GameObject* {
      for (auto* r : roots) {
        if (r->name() != root || r->destroying() || (keptOnly && !r->dontDestroyOnLoad())) continue;
        GameObject* o = rest.empty() ? r : r->FindPath(rest);
        if (o) return o;
      }
      return nullptr;
    };
    auto live = engine_.Roots();
    if (auto* o = search(live, true)) return o;
    if (auto* o = search(roots_, false)) return o;
    return search(live, false);
  }
  Material* FindMaterial(const std::string& name) override { return engine_.FindMaterial(name); }

 private:
  Engine& engine_;
  const std::vector<GameObject*>& roots_;
};

struct PendingFields {
  Component* component;
  const json* data;
  std::string objectPath;
};

}  // namespace

class SceneDataBuilder {
 public:
  SceneDataBuilder(Engine& e, std::string label, std::filesystem::path baseDir)
      : engine_(e), label_(std::move(label)), baseDir_(std::move(baseDir)) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw LoadError{label_ + ": " + where + (where.empty() ? "" : ": ") + what};
  }

  void Materials(const json& list) {
    if (!list.is_array()) Fail("materials", "expected a list");
    for (auto& m : list) {
      if (!m.is_object() || !m.contains("name") || !m["name"].is_string()) Fail("materials", "each material needs a \"name\"");
      std::string name = m["name"].get<std::string>();
      Material* mat = engine_.GetOrCreateMaterial(name);
      std::string where = "material " + name;
      for (auto& [k, v] : m.items()) {
        if (k == "name") continue;
        if (k == "shader") { mat->shader = v.get<std::string>(); continue; }
        if (k == "keywords") {
          for (auto& kw : v) mat->EnableKeyword(kw.get<std::string>());
          continue;
        }
        if (!v.is_object()) Fail(where, "\"" + k + "\" must be an object");
        for (auto& [prop, pv] : v.items()) {
          if (k == "colors") {
            Color c;
            auto err = FieldTraits<Color>::Set(c, ToValue(pv), nullptr);
            if (!err.empty()) Fail(where, prop + ": " + err);
            mat->SetColor(prop, c);
          } else if (k == "floats") {
            if (!pv.is_number()) Fail(where, prop + ": expected a number");
            mat->SetFloat(prop, pv.get<float>());
          } else if (k == "textures") {
            if (!pv.is_string()) Fail(where, prop + ": expected a texture name");
            mat->SetTexture(prop, pv.get<std::string>());
          } else {
            Fail(where, "unknown material section \"" + k + "\"");
          }
        }
      }
    }
  }

  std::unique_ptr<GameObject> Object(const json& j, const std::string& parentPath) {
    if (!j.is_object()) Fail(parentPath, "an object must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string()) Fail(parentPath, "an object needs a \"name\"");
    std::string name = j["name"].get<std::string>();
    std::string path = parentPath + "/" + name;
    auto o = std::make_unique<GameObject>(&engine_, name);
    for (auto& [k, v] : j.items()) {
      if (k == "name" || k == "components" || k == "children") continue;
      if (k == "tag") o->set_tag(v.get<std::string>());
      else if (k == "active") o->activeSelf_ = v.get<bool>();
      else if (k == "layer") o->layer = v.get<int>();
      else if (k == "position" || k == "rotation" || k == "scale") {
        Vector3 vec;
        auto err = FieldTraits<Vector3>::Set(vec, ToValue(v), nullptr);
        if (!err.empty()) Fail(path, k + ": " + err);
        if (k == "position") o->transform().set_localPosition(vec);
        else if (k == "rotation") o->transform().set_localEulerAngles(vec);
        else o->transform().set_localScale(vec);
      } else {
        Fail(path, "unknown object property \"" + k + "\"");
      }
    }
    if (j.contains("components")) {
      for (auto& c : j["components"]) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) Fail(path, "each component needs a \"type\"");
        std::string type = c["type"].get<std::string>();
        const ComponentType* t = ComponentRegistry::Get().Find(type);
        if (!t || !t->create) Fail(path, "unknown component type \"" + type + "\"");
        auto comp = t->create();
        comp->gameObject_ = o.get();
        if (c.contains("enabled")) comp->enabled_ = c["enabled"].get<bool>();
        pending_.push_back({comp.get(), &c, path});
        o->components_.push_back(std::move(comp));
      }
    }
    if (j.contains("children")) {
      for (auto& child : Expand(j["children"], path)) {
        auto ch = Object(*child, path);
        ch->parent_ = o.get();
        o->children_.push_back(std::move(ch));
      }
    }
    return o;
  }

  // An object list may pull in the objects of another file: {"include": "levels/x.json"}.
  std::vector<const json*> Expand(const json& list, const std::string& where) {
    if (!list.is_array()) Fail(where, "expected a list of objects");
    std::vector<const json*> out;
    for (auto& e : list) {
      if (e.is_object() && e.contains("include")) {
        for (auto& file : IncludeFiles(e["include"].get<std::string>())) {
          auto& doc = Include(file);
          if (doc.contains("materials")) Materials(doc["materials"]);
          if (doc.contains("templates")) TemplatesOf(doc["templates"]);
          if (doc.contains("objects"))
            for (auto* x : Expand(doc["objects"], where)) out.push_back(x);
        }
      } else {
        out.push_back(&e);
      }
    }
    return out;
  }

  // "dir/*.json" names every such file of the folder, in name order, so each part of the
  // game can add its own file to a scene without touching the others'.
  std::vector<std::filesystem::path> IncludeFiles(const std::string& pattern) {
    auto full = baseDir_ / pattern;
    std::string name = full.filename().string();
    if (name.size() < 2 || name[0] != '*') return {full};
    std::string suffix = name.substr(1);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(full.parent_path(), ec)) {
      std::string n = entry.path().filename().string();
      if (entry.is_regular_file() && n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::function<void(const json&)> TemplatesOf = [](const json&) {};

  const json& Include(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) Fail("include", "cannot open " + file.string());
    includes_.push_back(std::make_unique<json>());
    try {
      in >> *includes_.back();
    } catch (const std::exception& e) {
      Fail("include " + file.string(), e.what());
    }
    return *includes_.back();
  }

  void SetFields(const std::vector<GameObject*>& roots) {
    TreeResolver resolver(engine_, roots);
    for (auto& p : pending_) {
      Fields f;
      f.target = p.component;
      p.component->Describe(f);
      std::string type = p.component->TypeName();
      for (auto& [k, v] : p.data->items()) {
        if (k == "type" || k == "enabled") continue;
        FieldEntry* e = f.Find(k);
        if (!e) Fail(p.objectPath, type + "." + k + ": unknown field");
        auto err = e->access->Set(ToValue(v), &resolver);
        if (!err.empty()) Fail(p.objectPath, type + "." + k + ": " + err);
      }
      ValidateCalls(f, p, type);
    }
  }

  // Widget events bound in the data must name a real component and operation.
  void ValidateCalls(Fields& f, const PendingFields& p, const std::string& type) {
    for (auto& e : f.entries()) {
      if (!e.access->IsList() || !p.data->contains(e.name)) continue;
      for (size_t i = 0; i < e.access->Size(); ++i) {
        auto el = e.access->Element(i);
        if (!el || !el->IsRecord()) continue;
        Fields rf;
        el->DescribeRecord(rf);
        if (!rf.Find("method") || !rf.Find("component") || !rf.Find("target")) continue;
        PersistentCall call;
        call.target = rf.Find("target")->access->Get().object;
        call.component = rf.Find("component")->access->Get().text;
        call.method = rf.Find("method")->access->Get().text;
        auto err = ValidatePersistentCall(call);
        if (!err.empty()) Fail(p.objectPath, type + "." + e.name + "[" + std::to_string(i) + "]: " + err);
      }
    }
  }

  Engine& engine_;
  std::string label_;
  std::filesystem::path baseDir_;
  std::vector<PendingFields> pending_;
  std::vector<std::unique_ptr<json>> includes_;
};

namespace {

void RegisterTemplates(Engine& engine, const json& list, const std::string& label,
                       const std::filesystem::path& baseDir, SceneDataBuilder& b) {
  for (auto* t : b.Expand(list, "templates")) {
    if (!t->contains("name")) b.Fail("templates", "a template needs a \"name\"");
    auto data = std::make_shared<json>(*t);
    std::string name = (*t)["name"].get<std::string>();
    engine.RegisterTemplate(name, [data, label, baseDir](Engine& e, std::string& error) -> std::unique_ptr<GameObject> {
      SceneDataBuilder tb(e, label + " template", baseDir);
      try {
        auto tree = tb.Object(*data, "");
        std::vector<GameObject*> roots{tree.get()};
        tb.SetFields(roots);
        return tree;
      } catch (const LoadError& err) {
        error = err.message;
        return nullptr;
      }
    });
  }
}

}  // namespace

// Friend access: the builder fills objects before they belong to any scene.
SceneFileResult LoadSceneText(Engine& engine, const std::string& text, const std::string& label) {
  return LoadSceneTextIn(engine, text, label, ".");
}

SceneFileResult LoadSceneTextIn(Engine& engine, const std::string& text, const std::string& label,
                                const std::string& baseDir) {
  SceneFileResult result;
  json doc;
  try {
    doc = json::parse(text);
  } catch (const std::exception& e) {
    result.error = label + ": not valid JSON: " + e.what();
    return result;
  }
  SceneDataBuilder b(engine, label, baseDir);
  b.TemplatesOf = [&](const json& list) { RegisterTemplates(engine, list, label, baseDir, b); };
  try {
    if (!doc.is_object()) b.Fail("", "a scene file must be a JSON object");
    for (auto& [k, v] : doc.items())
      if (k != "materials" && k != "objects" && k != "templates") b.Fail("", "unknown section \"" + k + "\"");
    if (doc.contains("materials")) b.Materials(doc["materials"]);
    if (doc.contains("templates")) RegisterTemplates(engine, doc["templates"], label, baseDir, b);
    std::vector<GameObject*> raw;
    if (doc.contains("objects")) {
      for (auto* o : b.Expand(doc["objects"], "")) {
        result.roots.push_back(b.Object(*o, ""));
        raw.push_back(result.roots.back().get());
      }
    }
    b.SetFields(raw);
  } catch (const LoadError& e) {
    result.roots.clear();
    result.error = e.message;
  } catch (const std::exception& e) {
    result.roots.clear();
    result.error = label + ": " + e.what();
  }
  return result;
}

SceneFileResult LoadSceneFile(Engine& engine, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    SceneFileResult r;
    r.error = path + ": cannot open the scene file";
    return r;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return LoadSceneTextIn(engine, ss.str(), path, std::filesystem::path(path).parent_path().string());
}

void UseSceneFiles(Engine& engine, const std::string& contentDir) {
  engine.SetSceneBuilder([contentDir](Engine& e, const BuildEntry& entry,
                                      std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) {
    if (entry.file.empty()) return true;
    auto result = LoadSceneFile(e, (std::filesystem::path(contentDir) / entry.file).string());
    if (!result.error.empty()) {
      error = result.error;
      return false;
    }
    roots = std::move(result.roots);
    return true;
  });
}

}  // namespace trelvona
