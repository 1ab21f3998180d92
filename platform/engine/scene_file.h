#pragma once
// Scene data files: objects with their components and field values, shared materials,
// and templates, as JSON. References to objects are paths from a scene root
// ("/Root/Child"); a component reference names the object and the field's type decides
// which of its components is meant.
#include <memory>
#include <string>
#include <vector>

namespace trelvona {

class Engine;
class GameObject;
struct BuildEntry;

struct SceneFileResult {
  std::vector<std::unique_ptr<GameObject>> roots;
  std::string error;  // "file: object path: field: what is wrong"
};

// Parses a scene file and builds its object trees, not yet part of any scene. Shared
// materials are created in (or taken from) the engine; templates are registered with it.
SceneFileResult LoadSceneFile(Engine& engine, const std::string& path);
SceneFileResult LoadSceneText(Engine& engine, const std::string& text, const std::string& label);
// The same with includes resolved against `baseDir`.
SceneFileResult LoadSceneTextIn(Engine& engine, const std::string& text, const std::string& label,
                                const std::string& baseDir);

// Installs the loader as the engine's scene builder, with scene files found under
// `contentDir` (a build entry's file is relative to it).
void UseSceneFiles(Engine& engine, const std::string& contentDir);

}  // namespace trelvona
