#pragma once
// One running game: its objects and scenes, clocks, frame loop, delayed calls and
// routines, input, physics seam, materials, audio listener and quality settings.
// Several engines may live in one process (tests run two game clients side by side),
// so nothing here is process-global except the component type registry and the log.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/collision.h"
#include "platform/engine/device_clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/physics_backend.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"

namespace trelvona {

class Material;
class Camera;
class Collider;
class EventSystem;

struct QualitySettings {
  std::vector<std::string> names{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  int level = 3;
};

struct ApplicationState {
  int targetFrameRate = -1;
  bool isMobilePlatform = false;
  bool developmentBuild = false;  // set from the build option or the command line
  bool quitRequested = false;
  bool headless = true;
};

// Where the frame loop lets a package do its per-frame work.
enum class FramePhase { BeginFrame, AfterUpdate, Render };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- frame loop -------------------------------------------------------------
  // Runs one frame of `realDelta` seconds: input is already fed; fixed steps, Update,
  // delayed calls and routines, LateUpdate, render hooks, deferred destroys.
  void Tick(float realDelta);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  int AddFrameHook(FramePhase phase, std::function<void()> fn);
  void RemoveFrameHook(int id);
  // Called for every component as it is freed, after its OnDestroy: packages that keep
  // pointers to components (tweens of a widget) drop them here.
  int AddDestroyHook(std::function<void(Component*)> fn);
  void RemoveDestroyHook(int id);

  // ---- objects ----------------------------------------------------------------
  // A new active object at the root of the active scene (or under `parent`).
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  void Destroy(GameObject* object, float delaySeconds = 0);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* object);
  // Lookup across every loaded scene, active objects only unless said otherwise.
  GameObject* Find(const std::string& nameOrPath) const;
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto* s : LoadedScenes())
      for (auto& r : s->roots())
        if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto* s : LoadedScenes())
      for (auto& r : s->roots()) {
        auto v = r->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), v.begin(), v.end());
      }
    return out;
  }
  // Every root of every loaded scene, the scene kept across loads last.
  std::vector<GameObject*> Roots() const;

  // ---- scenes -----------------------------------------------------------------
  void SetBuildList(std::vector<BuildEntry> entries);
  const std::vector<BuildEntry>& buildList() const { return buildList_; }
  const BuildEntry* FindBuildEntry(const std::string& nameOrAlias) const;
  const BuildEntry* FindBuildEntry(int index) const;
  // Single-mode asynchronous load. Returns nullptr (and logs) for an unknown scene.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  // Starts a load by name with no loading screen; it completes on a later frame.
  void LoadScene(const std::string& name) { LoadSceneAsync(name); }
  void LoadScene(int buildIndex) { LoadSceneAsync(buildIndex); }
  Scene* activeScene() const { return active_; }
  bool loading() const { return !pending_.empty(); }
  // Objects built per frame while a scene loads; a small number spreads a load over
  // several frames (tests use it to watch the progress).
  void SetLoadBudget(size_t objectsPerFrame) { loadBudget_ = objectsPerFrame; }
  // Builds scene content from data. The loader (scene_file.cpp) installs itself here.
  using SceneBuilder = std::function<bool(Engine&, const BuildEntry&, std::vector<std::unique_ptr<GameObject>>& roots,
                                          std::string& error)>;
  void SetSceneBuilder(SceneBuilder b) { sceneBuilder_ = std::move(b); }
  // The last scene-load failure (empty when none); the load is abandoned and the
  // current scene stays.
  const std::string& lastLoadError() const { return lastLoadError_; }
  std::vector<Scene*> LoadedScenes() const;

  // Templates: object trees stored by name (car templates, map markers) and created on
  // demand, as networked objects are.
  using TemplateBuilder = std::function<std::unique_ptr<GameObject>(Engine&, std::string& error)>;
  void RegisterTemplate(const std::string& name, TemplateBuilder build);
  bool HasTemplate(const std::string& name) const { return templates_.count(name) > 0; }
  GameObject* Instantiate(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                          GameObject* parent = nullptr);
  // Adds a built tree to the active scene (or under parent) and brings it to life.
  GameObject* Adopt(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr);

  // ---- per-engine singletons and services -----------------------------------
  // The slot for a component type's "Instance": one per engine, not per process. It
  // reads empty once the instance's memory is gone, whether or not its OnDestroy let go.
  template <class T>
  Ref<T>& Instance() {
    auto& slot = instances_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<Ref<T>>();
    return *static_cast<Ref<T>*>(slot.get());
  }
  // Platform packages registered by the app or a test; game code asks by type.
  template <class T>
  void SetService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Owned objects kept alive as long as the engine (packages built for this engine).
  template <class T>
  T* Own(std::unique_ptr<T> p) {
    T* raw = p.get();
    owned_.push_back(std::shared_ptr<void>(p.release(), [](void* x) { delete static_cast<T*>(x); }));
    return raw;
  }

  // ---- physics ----------------------------------------------------------------
  void SetPhysics(PhysicsBackend* backend);
  PhysicsBackend* physics() const { return physics_; }
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
               bool hitTriggers = false);
  // Called by the backend after a step for each touching pair; triggers get
  // enter/stay/exit and solids a collision enter when the pair is new.
  void ReportTouch(Collider* a, Collider* b, const Vector3& relativeVelocity = {}, const Vector3& point = {},
                   const Vector3& normal = {});
  // Scripted contacts: a trigger pair held touching until released, and a one-off
  // collision. Delivered to both sides at once.
  void PinTrigger(Collider* a, Collider* b);
  void UnpinTrigger(Collider* a, Collider* b);
  void DeliverCollision(Collider* a, Collider* b, const Vector3& relativeVelocity = {});
  void ColliderGone(Collider* c);

  // ---- everything else --------------------------------------------------------
  Input& input() { return input_; }
  DeviceClock& clock() { return clock_; }
  // Every random draw of the game comes from here, so one seed replays a run.
  std::mt19937& random() { return random_; }
  void SeedRandom(unsigned seed) { random_.seed(seed); }
  QualitySettings& quality() { return quality_; }
  ApplicationState& application() { return app_; }
  float listenerVolume = 1;
  bool audioPaused = false;
  Material* FindMaterial(const std::string& name) const;
  Material* GetOrCreateMaterial(const std::string& name);
  const std::map<std::string, std::unique_ptr<Material>>& materials() const { return materials_; }
  Camera* MainCamera() const;
  EventSystem* eventSystem() const;
  // Sends OnApplicationPause / OnApplicationQuit to every live component.
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();

  // Internal, used by components and objects.
  void ComponentBecameLive(Component* c);
  void ComponentLeftLive(Component* c);
  void RequestStart(Component* c);
  void AddRoutine(std::shared_ptr<RoutineState> state);
  void CancelRoutines(Component* owner);
  void CancelInvokes(Component* owner);
  bool HasInvokes(const Component* owner) const;
  void AddInvoke(Component* owner, std::function<void()> fn, float delay, float repeat);
  void AttachRoot(std::unique_ptr<GameObject> root, Scene* scene);
  void Awaken(GameObject* object);  // Awake/OnEnable down a newly active subtree
  void Sleep(GameObject* object);   // OnDisable down a newly inactive subtree

 private:
  struct Invocation {
    Component* owner;
    std::function<void()> fn;
    double due;
    float repeat;  // < 0: once
    bool cancelled = false;
  };
  struct TouchPair {
    Collider* a;
    Collider* b;
    bool operator<(const TouchPair& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  struct PendingLoad {
    BuildEntry entry;
    std::shared_ptr<AsyncOperation> op;
    std::vector<std::unique_ptr<GameObject>> roots;
    size_t total = 0;  // objects in the new scene
    size_t done = 0;   // objects counted as built so far
    bool built = false;
  };
  struct PendingCollision {
    Vector3 relativeVelocity, point, normal;
  };

  void RunStarts();
  void FixedSteps();
  void PhaseUpdate(void (Component::*hook)());
  void RunInvokes();
  void RunRoutines();
  void ResumeRoutine(RoutineState& s);
  void ProcessLoad();
  void ActivateLoaded();
  void ProcessDestroys();
  void DestroyNow(GameObject* object);
  void FinishContacts();
  void SendTrigger(Collider* self, Collider* other, int kind);
  void SendCollision(Collider* self, Collider* other, const Vector3& rv, const Vector3& p, const Vector3& n);
  void RunHooks(FramePhase phase);
  void ComponentGone(Component* c);
  static TouchPair Ordered(Collider* a, Collider* b);

  Time time_;
  Input input_;
  DeviceClock clock_;
  std::mt19937 random_{std::random_device{}()};
  QualitySettings quality_;
  ApplicationState app_;
  double fixedAccumulator_ = 0;

  std::vector<std::unique_ptr<Scene>> scenes_;  // the active scene and the kept-across-loads scene
  Scene* active_ = nullptr;
  Scene* keptScene_ = nullptr;
  std::vector<BuildEntry> buildList_;
  std::deque<PendingLoad> pending_;
  size_t loadBudget_ = 1000000;
  SceneBuilder sceneBuilder_;
  std::string lastLoadError_;
  std::map<std::string, TemplateBuilder> templates_;

  std::vector<Component*> live_;
  std::vector<Component*> pendingStarts_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::vector<Invocation> invokes_;
  std::vector<std::pair<Ref<GameObject>, double>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;

  PhysicsBackend* physics_ = nullptr;
  std::set<TouchPair> touching_, touchingNow_, pinned_;
  std::set<TouchPair> solidTouching_;
  std::map<TouchPair, PendingCollision> solidNow_;
  std::vector<Component*> phaseScratch_;

  std::map<std::string, std::unique_ptr<Material>> materials_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> instances_;  // each a Ref<T>
  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::shared_ptr<void>> owned_;
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  std::vector<std::pair<int, std::function<void(Component*)>>> destroyHooks_;
  int nextHook_ = 1;
};

}  // namespace trelvona
