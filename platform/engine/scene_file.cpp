/*
 * Builds game object trees from JSON scene data, pulling in included files and handing materials
 * and templates to the engine on the way. The work runs in two passes: the first creates objects
 * and components and queues each component with its JSON, the second sets the queued fields, so a
 * field may name an object that comes later in the data. Data errors are thrown as LoadError from
 * inside the walk and become an error text at the outer calls. The queue points into the parsed
 * documents, so these must stay alive until the second pass ends.
 */
#include "platform/engine/scene_file.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"
#include "platform/engine/number_text.h"
#include "platform/engine/ui/ui_event.h"

namespace trelvona {

using json = nlohmann::json;

namespace {

struct LoadError {
  std::string message;
};

// The depth limit applied while parsing bounds this recursion. Whole and real numbers alike become
// doubles, so a whole number beyond 2^53 can lose its last digits. Null gives a default Value,
// which the field's Set then accepts or refuses.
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
  // Keeps a reference to the list, not a copy, so the caller's vector must outlive the resolver.
  TreeResolver(Engine& e, const std::vector<GameObject*>& roots) : engine_(e), roots_(roots) {}
  // Objects kept across loads come first: a scene's own copy of a surviving singleton
  // removes itself on arrival, so references must reach the survivor. Then the trees
  // being loaded, then the rest of what is live.
  GameObject* FindObject(const std::string& path) override {
    // The leading slash is optional: "/Car/Wheel/Hub" and "Car/Wheel/Hub" both give root "Car" and
    // rest "Wheel/Hub". "Car" alone leaves the rest empty, which means the root itself.
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = p.substr(1);
    size_t slash = p.find('/');
    std::string root = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    auto search = [&](const std::vector<GameObject*>& roots, bool keptOnly) -> GameObject* {
      for (auto* r : roots) {
        if (r->name() != root || r->destroying() || (keptOnly && !r->dontDestroyOnLoad())) continue;
        // A root with the right name but without the rest of the path does not end the search,
        // since several roots may share a name.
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

// Where each object and list of the parsed files begins, so an error names the file and
// the line that hold the value at fault. Keyed by the address of the object's or list's
// storage, which stays where it is while the document is alive.
struct Origin {
  std::string file;
  int line = 0;
};
using SourceMap = std::unordered_map<const void*, Origin>;

// Takes the address of the inner object or array, not of the json value around it: a json value
// that is moved, as when its parent list grows, hands on the same inner storage. Plain values give
// null and are not recorded.
const void* StorageOf(const json& j) {
  if (j.is_object()) return &j.get_ref<const json::object_t&>();
  if (j.is_array()) return &j.get_ref<const json::array_t&>();
  return nullptr;
}

// Scene data never nests this deep; a file that does is refused before it is built, so
// nothing that walks the values recursively can run out of stack.
constexpr int kMaxDepth = 200;

// Reads the text one character at a time for the parser and remembers how far it got.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  // The count sits outside the iterator so that copies the parser makes all advance one total. It
  // is right only while the text is read once from front to back, as the input iterator category
  // asks.
  CountingIterator(const char* at, std::size_t* read) : at_(at), read_(read) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*read_;
    return *this;
  }
  bool operator==(const CountingIterator& o) const { return at_ == o.at_; }
  bool operator!=(const CountingIterator& o) const { return at_ != o.at_; }

 private:
  const char* at_;
  std::size_t* read_;
};

struct TooDeep {};

// Parses `text` (the contents of `file`) into `out`, recording where each object and
// list begins. Returns "" or "file:line: what is wrong".
std::string ParseJson(const std::string& text, const std::string& file, json& out, SourceMap& origins) {
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);
  auto lineAt = [&](std::size_t offset) {
    return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
  };
  std::size_t read = 0;
  // The lines of the brackets still open, innermost last.
  std::vector<int> openedAt;
  auto record = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // The opening bracket is the last character read.
        openedAt.push_back(lineAt(read == 0 ? 0 : read - 1));
        // The line was pushed first so that the error can name this bracket. Depth is 0 at the
        // outermost value, so 200 nested levels pass and the 201st throws.
        if (depth >= kMaxDepth) throw TooDeep{};
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!openedAt.empty()) {
          // Recorded at the end event, because at the start event the parser has no finished value
          // to hand over and so no storage to use as key.
          if (const void* storage = StorageOf(parsed)) origins[storage] = {file, openedAt.back()};
          openedAt.pop_back();
        }
        break;
      default: break;
    }
    return true;
  };
  try {
    CountingIterator first(text.data(), &read), last(text.data() + text.size(), &read);
    out = json::parse(first, last, record);
  } catch (const TooDeep&) {
    return file + ":" + std::to_string(openedAt.empty() ? 1 : openedAt.back()) + ": values nested deeper than " +
           std::to_string(kMaxDepth) + " levels";
  } catch (const json::parse_error& e) {
    // The parser counts bytes from 1, while lineAt takes an offset from 0.
    return file + ":" + std::to_string(lineAt(e.byte == 0 ? 0 : e.byte - 1)) + ": not valid JSON: " + e.what();
  }
  return "";
}

// A component waiting for the second pass. Neither pointer owns anything: the component belongs to
// its object, the data to a parsed document.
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

  [[noreturn]] void Fail(const std::string& where, const std::string& what) { Fail(nullptr, where, what); }
  // Names the file and line of `node` when it is known, else the file being loaded.
  [[noreturn]] void Fail(const json* node, const std::string& where, const std::string& what) {
    throw LoadError{Where(node) + ": " + where + (where.empty() ? "" : ": ") + what};
  }
  // "file:line" of `node`, or the name of the file being loaded when it is not known.
  std::string Where(const json* node) const {
    // A plain value gives a null key, which is never in the map, so it falls back to label_. So
    // does a copied document, whose storage has other addresses than the parsed one.
    if (node) {
      auto it = origins_.find(StorageOf(*node));
      if (it != origins_.end()) return it->second.file + ":" + std::to_string(it->second.line);
    }
    return label_;
  }

  template <class T>
  T Get(const json& node, const char* key, const std::string& where, const char* want) {
    // The key must be present: operator[] on a const json object is undefined for a missing key.
    // Callers either test with contains first or are iterating over that key.
    const json& v = node[key];
    bool ok = std::is_same_v<T, std::string> ? v.is_string() : std::is_same_v<T, bool> ? v.is_boolean() : v.is_number();
    if (!ok) Fail(&node, where, std::string("\"") + key + "\" must be " + want);
    if constexpr (std::is_same_v<T, int>) {
      // The range is tested before the cast, because converting a double outside the range of int
      // is undefined behavior.
      auto whole = WholeInRange(v.get<double>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      if (!whole) Fail(&node, where, std::string("\"") + key + "\" must be " + want);
      return static_cast<int>(*whole);
    } else {
      return v.get<T>();
    }
  }

  // Parses the top file of the load.
  std::string Parse(const std::string& text, const std::string& file, json& doc) {
    std::error_code ec;
    // The top file goes on the include stack in canonical form and stays there, so an include that
    // leads back to it is noticed even under another spelling, such as "a/../main.json" for
    // "main.json".
    includeStack_.push_back(std::filesystem::weakly_canonical(file, ec).string());
    return ParseJson(text, file, doc, origins_);
  }

  void Materials(const json& list) {
    if (!list.is_array()) Fail("materials", "expected a list");
    for (auto& m : list) {
      if (!m.is_object() || !m.contains("name") || !m["name"].is_string())
        Fail(&list, "materials", "each material needs a \"name\"");
      std::string name = m["name"].get<std::string>();
      // Only what the data lists is set. Nothing here resets other properties or switches a
      // keyword off, so a material that already exists keeps them.
      Material* mat = engine_.GetOrCreateMaterial(name);
      std::string where = "material " + name;
      for (auto& [k, v] : m.items()) {
        if (k == "name") continue;
        if (k == "shader") {
          mat->shader = Get<std::string>(m, "shader", where, "a text");
          continue;
        }
        if (k == "keywords") {
          if (!v.is_array()) Fail(&m, where, "\"keywords\" must be a list of texts");
          for (auto& kw : v) {
            if (!kw.is_string()) Fail(&m, where, "\"keywords\" must be a list of texts");
            mat->EnableKeyword(kw.get<std::string>());
          }
          continue;
        }
        if (!v.is_object()) Fail(&m, where, "\"" + k + "\" must be an object");
        for (auto& [prop, pv] : v.items()) {
          if (k == "colors") {
            Color c;
            auto err = FieldTraits<Color>::Set(c, ToValue(pv), nullptr);
            if (!err.empty()) Fail(&v, where, prop + ": " + err);
            mat->SetColor(prop, c);
          } else if (k == "floats") {
            float f = 0;
            auto err = pv.is_number() ? FieldTraits<float>::Set(f, Value::Number(pv.get<double>()), nullptr)
                                      : std::string("expected a number");
            if (!err.empty()) Fail(&v, where, prop + ": " + err);
            mat->SetFloat(prop, f);
          } else if (k == "textures") {
            if (!pv.is_string()) Fail(&v, where, prop + ": expected a texture name");
            mat->SetTexture(prop, pv.get<std::string>());
          } else {
            Fail(&m, where, "unknown material section \"" + k + "\"");
          }
        }
      }
    }
  }

  std::unique_ptr<GameObject> Object(const json& j, const std::string& parentPath) {
    if (!j.is_object()) Fail(parentPath, "an object must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string()) Fail(&j, parentPath, "an object needs a \"name\"");
    std::string name = j["name"].get<std::string>();
    // Paths start with a slash: a root "Car" is "/Car" and its child "Wheel" is "/Car/Wheel".
    std::string path = parentPath + "/" + name;
    auto o = std::make_unique<GameObject>(&engine_, name);
    // Keys arrive sorted by name, not in file order. One that is not known ends the load, so a
    // misspelled property is reported instead of dropped.
    for (auto& [k, v] : j.items()) {
      if (k == "name" || k == "components" || k == "children") continue;
      if (k == "tag")
        o->set_tag(Get<std::string>(j, "tag", path, "a text"));
      else if (k == "active")
        o->activeSelf_ = Get<bool>(j, "active", path, "true or false");
      else if (k == "layer")
        o->layer = Get<int>(j, "layer", path, "a 32-bit whole number");
      else if (k == "position" || k == "rotation" || k == "scale") {
        Vector3 vec;
        auto err = FieldTraits<Vector3>::Set(vec, ToValue(v), nullptr);
        if (!err.empty()) Fail(&j, path, k + ": " + err);
        if (k == "position")
          o->transform().set_localPosition(vec);
        else if (k == "rotation")
          o->transform().set_localEulerAngles(vec);
        else
          o->transform().set_localScale(vec);
      } else {
        Fail(&j, path, "unknown object property \"" + k + "\"");
      }
    }
    if (j.contains("components")) {
      if (!j["components"].is_array()) Fail(&j, path, "\"components\" must be a list");
      for (auto& c : j["components"]) {
        // A plain value has no recorded line of its own, so the list around it supplies the line
        // for the error.
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          Fail(c.is_object() ? &c : &j["components"], path, "each component needs a \"type\"");
        std::string type = c["type"].get<std::string>();
        const ComponentType* t = ComponentRegistry::Get().Find(type);
        if (!t || !t->create) Fail(&c, path, "unknown component type \"" + type + "\"");
        auto comp = t->create();
        // Owner and enabled flag are written straight into the members; building a tree does not
        // call the component's OnEnable.
        comp->gameObject_ = o.get();
        if (c.contains("enabled")) comp->enabled_ = Get<bool>(c, "enabled", path, "true or false");
        // The fields wait because the object they name may not be built yet: a component on the
        // first root may refer to the second. The queued pointer stays valid when the unique_ptr
        // moves into components_, as the component itself does not move.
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
    // The result keeps the order of the data, with an included file's objects standing where the
    // include stood. Its pointers lead into the caller's document or into includes_ and own
    // nothing.
    if (!list.is_array()) Fail(where, "expected a list of objects");
    std::vector<const json*> out;
    for (auto& e : list) {
      if (e.is_object() && e.contains("include")) {
        std::string pattern = Get<std::string>(e, "include", where, "a file name or pattern");
        std::vector<std::filesystem::path> files = IncludeFiles(pattern);
        if (files.empty()) Fail(&e, where, "include \"" + pattern + "\" matches no file");
        for (auto& file : files) {
          std::error_code ec;
          std::string canonical = std::filesystem::weakly_canonical(file, ec).string();
          if (std::find(includeStack_.begin(), includeStack_.end(), canonical) != includeStack_.end()) {
            std::string chain;
            for (auto& f : includeStack_) chain += f + " -> ";
            Fail(&e, where,
                 "include \"" + pattern + "\" includes a file that is already being loaded: " + chain + canonical);
          }
          auto& doc = Include(file, e, where);
          includeStack_.push_back(canonical);
          if (!doc.is_object()) Fail(where, file.string() + ": an included file must be a JSON object");
          // Materials and templates of the included file take effect during expansion, before any
          // object of this list is built. Includes inside its own lists are resolved from the same
          // base folder, not from the folder of the included file.
          if (doc.contains("materials")) Materials(doc["materials"]);
          if (doc.contains("templates")) TemplatesOf(doc["templates"]);
          if (doc.contains("objects"))
            for (auto* x : Expand(doc["objects"], where)) out.push_back(x);
          includeStack_.pop_back();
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
    // A folder that cannot be opened yields no entries instead of throwing, and Expand then
    // reports that nothing matched.
    for (auto& entry : std::filesystem::directory_iterator(full.parent_path(), ec)) {
      std::string n = entry.path().filename().string();
      if (entry.is_regular_file() && n.size() >= suffix.size() &&
          n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        files.push_back(entry.path());
    }
    // Directory order is unspecified, so without the sort the order of objects could differ
    // between machines.
    std::sort(files.begin(), files.end());
    return files;
  }

  // Called for the templates section of an included file. By default it does nothing, which is how
  // a builder made for a single template passes over such sections; LoadSceneTextIn replaces it
  // with a call that registers them.
  std::function<void(const json&)> TemplatesOf = [](const json&) {};

  const json& Include(const std::filesystem::path& file, const json& from, const std::string& where) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // On some platforms a folder opens as a stream without an error, so it is tested for
    // separately.
    if (!in || std::filesystem::is_directory(file, ec))
      Fail(&from, where, "cannot open the included file " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // Each document has its own allocation, so references to earlier ones hold when the vector
    // grows.
    includes_.push_back(std::make_unique<json>());
    std::string error = ParseJson(text.str(), file.string(), *includes_.back(), origins_);
    // The text already begins with file and line, so it is thrown as it is; Fail would put a
    // second place in front.
    if (!error.empty()) throw LoadError{error};
    return *includes_.back();
  }

  // The second pass. It needs every tree built, and runs once per builder because pending_ is not
  // emptied.
  void SetFields(const std::vector<GameObject*>& roots) {
    TreeResolver resolver(engine_, roots);
    for (auto& p : pending_) {
      Fields f;
      f.target = p.component;
      // Describe lists the component's members by name along with access to them, so Set below
      // writes into the component itself.
      p.component->Describe(f);
      std::string type = p.component->TypeName();
      // Fields are set in name order, because json keeps object keys sorted; a field must not rely
      // on its place in the file.
      for (auto& [k, v] : p.data->items()) {
        if (k == "type" || k == "enabled") continue;
        FieldEntry* e = f.Find(k);
        if (!e) Fail(p.data, p.objectPath, type + "." + k + ": unknown field");
        auto err = e->access->Set(ToValue(v), &resolver);
        if (!err.empty()) Fail(p.data, p.objectPath, type + "." + k + ": " + err);
      }
      // Runs after the loop, as it reads the calls back from the component and needs the whole
      // list set.
      ValidateCalls(f, p, type);
    }
  }

  // Widget events bound in the data must name a real component and operation.
  void ValidateCalls(Fields& f, const PendingFields& p, const std::string& type) {
    for (auto& e : f.entries()) {
      // Only lists that the data itself gives are checked; one that the component fills by default
      // is passed over.
      if (!e.access->IsList() || !p.data->contains(e.name)) continue;
      for (size_t i = 0; i < e.access->Size(); ++i) {
        auto el = e.access->Element(i);
        if (!el || !el->IsRecord()) continue;
        Fields rf;
        el->DescribeRecord(rf);
        // An event entry is recognised by its shape, a record with method, component and target.
        // Records of any other shape are not checked.
        if (!rf.Find("method") || !rf.Find("component") || !rf.Find("target")) continue;
        PersistentCall call;
        call.target = rf.Find("target")->access->Get().object;
        call.component = rf.Find("component")->access->Get().text;
        call.method = rf.Find("method")->access->Get().text;
        auto err = ValidatePersistentCall(call);
        if (!err.empty()) Fail(p.data, p.objectPath, type + "." + e.name + "[" + std::to_string(i) + "]: " + err);
      }
    }
  }

  Engine& engine_;
  std::string label_;
  std::filesystem::path baseDir_;
  std::vector<PendingFields> pending_;
  std::vector<std::unique_ptr<json>> includes_;
  SourceMap origins_;
  // The files being expanded, outermost first: a file that reaches one of them again
  // would include itself forever.
  std::vector<std::string> includeStack_;
};

namespace {

void RegisterTemplates(Engine& engine, const json& list, const std::filesystem::path& baseDir, SceneDataBuilder& b) {
  // Expansion applies here too, so an include in a template list adds the entries of that file's
  // "objects" as templates, while its own "templates" go through TemplatesOf.
  for (auto* t : b.Expand(list, "templates")) {
    if (!t->is_object() || !t->contains("name") || !(*t)["name"].is_string())
      b.Fail(t, "templates", "a template needs a \"name\"");
    // Copied because the parsed document goes away when the load ends, while the template may be
    // built later. The shared pointer lets copies of the callback use one document.
    auto data = std::make_shared<json>(*t);
    std::string name = (*t)["name"].get<std::string>();
    // The copy kept for later has no lines of its own: its errors name where it was written.
    std::string at = b.Where(t) + " (template " + name + ")";
    engine.RegisterTemplate(name, [data, at, baseDir](Engine& e, std::string& error) -> std::unique_ptr<GameObject> {
      // A fresh builder for each build starts with an empty queue and include stack, and uses the
      // place noted above as its label for errors.
      SceneDataBuilder tb(e, at, baseDir);
      try {
        auto tree = tb.Object(*data, "");
        // The new tree is searched by the resolver, so a path starting with the template's root
        // name can reach its own objects, though a matching object kept across loads still comes
        // first.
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
  // Includes in bare text are resolved from the working directory.
  return LoadSceneTextIn(engine, text, label, ".");
}

SceneFileResult LoadSceneTextIn(Engine& engine, const std::string& text, const std::string& label,
                                const std::string& baseDir) {
  SceneFileResult result;
  // Must live until SetFields has run, since the expanded lists and queued fields point into it.
  json doc;
  SceneDataBuilder b(engine, label, baseDir);
  result.error = b.Parse(text, label, doc);
  if (!result.error.empty()) return result;
  b.TemplatesOf = [&](const json& list) { RegisterTemplates(engine, list, baseDir, b); };
  try {
    if (!doc.is_object()) b.Fail("", "a scene file must be a JSON object");
    for (auto& [k, v] : doc.items())
      if (k != "materials" && k != "objects" && k != "templates") b.Fail("", "unknown section \"" + k + "\"");
    if (doc.contains("materials")) b.Materials(doc["materials"]);
    if (doc.contains("templates")) RegisterTemplates(engine, doc["templates"], baseDir, b);
    // Plain pointers for the resolver; result.roots keeps the ownership.
    std::vector<GameObject*> raw;
    if (doc.contains("objects")) {
      for (auto* o : b.Expand(doc["objects"], "")) {
        result.roots.push_back(b.Object(*o, ""));
        raw.push_back(result.roots.back().get());
      }
    }
    // Comes last, when the top file and its includes have supplied their materials and objects, so
    // references can be looked up among all of them.
    b.SetFields(raw);
  } catch (const LoadError& e) {
    // The trees built so far are destroyed, so a failed result carries an error and no roots.
    // Materials already changed and templates already registered are not undone here.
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
  // The scene file's own folder becomes the base for its includes.
  return LoadSceneTextIn(engine, ss.str(), path, std::filesystem::path(path).parent_path().string());
}

void UseSceneFiles(Engine& engine, const std::string& contentDir) {
  // The folder name is captured by value, because the engine may call the builder after this
  // function has returned.
  engine.SetSceneBuilder([contentDir](Engine& e, const BuildEntry& entry,
                                      std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) {
    // A scene without a file is built in code, so this succeeds and leaves roots untouched. A
    // failed load leaves them untouched too, but returns false with the error set.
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
