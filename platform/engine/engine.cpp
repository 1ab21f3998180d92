/*
 * Runs the game frame by frame and keeps what the frames work on: scenes, live components, delayed
 * calls, routines, contacts and pending loads. Tick drives them in a fixed order, from loading
 * through starts, fixed steps, updates, delayed calls and routines to rendering and then
 * destruction. Destroy only queues, and the objects are freed in ProcessDestroys or when a newly
 * loaded scene replaces theirs. Callbacks can change the lists they are called from, so many loops
 * walk a copy or an index and check the state again before each call.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/camera.h"
#include "platform/engine/collider.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/ui/event_system.h"

namespace trelvona {

namespace {
// More fixed steps than this in one frame would only make a slow frame slower.
constexpr int kMaxFixedStepsPerFrame = 16;
enum TriggerKind { kEnter, kStay, kExit };

// Visits an object before its children. The child pointers are copied, so fn may change the list
// of children, but it must not free one that is still to be visited.
void ForSubtree(GameObject* o, const std::function<void(GameObject*)>& fn) {
  fn(o);
  std::vector<GameObject*> kids;
  for (auto& c : o->children()) kids.push_back(c.get());
  for (auto* k : kids) ForSubtree(k, fn);
}
}  // namespace

// Starts with an empty active scene, which a load replaces, and a second scene that loads leave in
// place.
Engine::Engine() {
  scenes_.push_back(std::make_unique<Scene>("Untitled", -1));
  active_ = scenes_.back().get();
  scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
  keptScene_ = scenes_.back().get();
#ifdef TRELVONA_DEVELOPMENT_BUILD
  app_.developmentBuild = true;
#endif
}

Engine::~Engine() {
  // Frames first: a routine's locals may refer to objects. A finished frame waits at its
  // end for the scheduler to free it, so it is freed here like the others.
  for (auto& r : routines_) {
    if (r->handle) r->handle.destroy();
    r->handle = {};
  }
  routines_.clear();
  invokes_.clear();
  // These lists hold plain pointers to components, so they are emptied before scenes_ frees the
  // objects.
  live_.clear();
  pendingStarts_.clear();
  pending_.clear();
  scenes_.clear();
  physics_ = nullptr;
  owned_.clear();
}

// ---- frame loop ---------------------------------------------------------------

void Engine::Tick(float realDelta) {
  // A NaN, infinite or negative frame time counts as 0, so one bad reading cannot turn the clocks
  // back or spoil their sums.
  if (!std::isfinite(realDelta) || realDelta < 0) realDelta = 0;
  time_.frameCount++;
  time_.unscaledDeltaTime = realDelta;
  // The cap comes before the scale and touches game time only. With a maximum of 0.1 and a scale
  // of 2, a frame of 0.5 s moves game time by 0.2 s and the unscaled times by 0.5 s.
  time_.deltaTime = std::min(realDelta, time_.maximumDeltaTime) * time_.timeScale;
  time_.realtimeSinceStartup += realDelta;
  time_.unscaledTime += realDelta;
  time_.time += time_.deltaTime;
  clock_.Advance(realDelta);

  RunHooks(FramePhase::BeginFrame);
  ProcessLoad();
  // Run before the fixed steps so that objects woken by the load get Start ahead of their first
  // FixedUpdate, and again after them so that whatever the steps created still gets Update this
  // frame.
  RunStarts();
  FixedSteps();
  RunStarts();
  PhaseUpdate(&Component::Update);
  RunInvokes();
  RunRoutines();
  PhaseUpdate(&Component::LateUpdate);
  RunHooks(FramePhase::AfterUpdate);
  RunHooks(FramePhase::Render);
  // Comes after the updates and the render hooks, so an object destroyed during an update stays
  // allocated for the rest of them.
  ProcessDestroys();
  input_.EndFrame();
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> fn) {
  // The id counter is shared with AddDestroyHook, so the two lists have no id in common.
  hooks_.push_back({nextHook_, phase, std::move(fn)});
  return nextHook_++;
}

void Engine::RemoveFrameHook(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }), hooks_.end());
}

void Engine::RunHooks(FramePhase phase) {
  // The copy lets a hook add or remove hooks. One removed by an earlier hook still runs this time,
  // and one added waits for the next run.
  auto copy = hooks_;
  for (auto& h : copy)
    if (h.phase == phase) h.fn();
}

void Engine::RunStarts() {
  // The list is taken over first, so components created inside a Start queue up for the next
  // RunStarts.
  auto pending = std::move(pendingStarts_);
  pendingStarts_.clear();
  for (auto* c : pending) {
    // Without this, RequestStart would take a skipped component as still queued and turn it away
    // later.
    c->pendingStart_ = false;
    if (c->started_ || c->destroying_) continue;
    // A component disabled before its first frame starts when it is enabled again.
    if (!c->isActiveAndEnabled()) continue;
    // Set before the call, so a component that switches itself off and on inside Start is not
    // queued for a second one.
    c->started_ = true;
    c->Start();
  }
}

// Spends the frame's game time in steps of fixedDeltaTime and carries the rest over. With a step
// of 0.02, a frame of 0.05 s runs 2 steps and leaves 0.01; another such frame then has 0.06 to
// spend and runs 3.
void Engine::FixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  float frameDelta = time_.deltaTime;
  int steps = 0;
  // A small tolerance keeps a 1/50 s frame from missing its step through rounding.
  while (fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= time_.fixedDeltaTime;
    ++steps;
    time_.inFixedStep = true;
    // FixedUpdate and the contact callbacks read the fixed step as deltaTime; the frame's own
    // value is put back after each step.
    time_.deltaTime = time_.fixedDeltaTime;
    PhaseUpdate(&Component::FixedUpdate);
    if (physics_) physics_->Step(*this, time_.fixedDeltaTime);
    // Called with or without a backend, since pinned pairs need their stay calls either way.
    FinishContacts();
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
  // At the cap the backlog is dropped instead of carried over: with steps of 0.02 a frame covers
  // at most 0.32 s, and game time beyond that gets no fixed step.
  if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;
}

void Engine::PhaseUpdate(void (Component::*hook)()) {
  // Components may enable, disable, add or destroy others while the phase runs: walk a
  // copy and skip whoever stopped being live.
  phaseScratch_.assign(live_.begin(), live_.end());
  // Moved out and handed back at the end, which reuses the memory and keeps a nested phase from
  // overwriting the list being walked.
  auto scratch = std::move(phaseScratch_);
  for (auto* c : scratch) {
    // Per-frame calls begin after Start: one enabled after this frame's starts waits a frame.
    if (!c->live_ || c->destroying_ || !c->started_) continue;
    (c->*hook)();
  }
  phaseScratch_ = std::move(scratch);
}

void Engine::RunInvokes() {
  // Fixed up front, so a call added by a running one waits for the next frame even with a delay of
  // 0. Entries are erased only after the loop, which keeps the indexes good.
  size_t count = invokes_.size();
  for (size_t i = 0; i < count; ++i) {
    if (invokes_[i].cancelled || invokes_[i].due > time_.time + 1e-9) continue;
    if (invokes_[i].owner->destroying_) {
      invokes_[i].cancelled = true;
      continue;
    }
    auto fn = invokes_[i].fn;  // the call may add invokes and move the vector
    if (invokes_[i].repeat >= 0) {
      // Counts on from the planned time, so repeats do not drift: due at 1.0 with an interval of
      // 0.5 and run at 1.1, the next is due at 1.5. A call that has fallen behind runs once a
      // frame until it catches up. The floor makes an interval of 0 move on too.
      invokes_[i].due += std::max(invokes_[i].repeat, 1e-4f);
    } else {
      // Marked before the call, so a one-shot no longer counts in IsInvoking while it runs.
      invokes_[i].cancelled = true;
    }
    fn();
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invocation& v) { return v.cancelled; }),
                 invokes_.end());
}

// A negative repeat means the call runs once. The due time is in game time, so it follows
// timeScale and stands still when that is 0.
void Engine::AddInvoke(Component* owner, std::function<void()> fn, float delay, float repeat) {
  invokes_.push_back({owner, std::move(fn), time_.time + std::max(0.f, delay), repeat});
}

// Only marks the entries, as RunInvokes may be part way through the list; it erases them at its
// end.
void Engine::CancelInvokes(Component* owner) {
  for (auto& v : invokes_)
    if (v.owner == owner) v.cancelled = true;
}

bool Engine::HasInvokes(const Component* owner) const {
  for (auto& v : invokes_)
    if (v.owner == owner && !v.cancelled) return true;
  return false;
}

void Engine::AddRoutine(std::shared_ptr<RoutineState> state) { routines_.push_back(std::move(state)); }

// Only marks the routines, since one may cancel itself this way and its frame must not be
// destroyed while it runs.
void Engine::CancelRoutines(Component* owner) {
  for (auto& r : routines_)
    if (r->owner == owner) r->cancelled = true;
}

// Follows the chain of Child waits down to the innermost routine, the one whose wait a frame can
// satisfy, and resumes that one if its wait is over.
void Engine::ResumeRoutine(RoutineState& top) {
  RoutineState* s = &top;
  while (s->wait == WaitKind::Child && s->child) s = s->child.promise().state.get();
  bool due = false;
  switch (s->wait) {
    case WaitKind::None: due = true; break;
    case WaitKind::NextFrame: due = time_.frameCount > s->frameSuspended; break;
    // Like NextFrame this needs a later frame than the one that suspended it, so a wait of 0
    // seconds still lasts until the next frame. It reads game time, while RealSeconds goes on even
    // at timeScale 0.
    case WaitKind::ScaledSeconds: due = time_.frameCount > s->frameSuspended && time_.time + 1e-9 >= s->until; break;
    case WaitKind::RealSeconds:
      due = time_.frameCount > s->frameSuspended && time_.realtimeSinceStartup + 1e-9 >= s->until;
      break;
    case WaitKind::Until: due = time_.frameCount > s->frameSuspended && s->predicate && s->predicate(); break;
    case WaitKind::Child: due = false; break;
  }
  if (!due) return;
  // Cleared before the resume, so that a new wait set by the resumed code is not wiped.
  s->wait = WaitKind::None;
  s->predicate = nullptr;
  s->handle.resume();
}

void Engine::RunRoutines() {
  // Routines started during the loop lie beyond this count. They already ran to their first wait
  // in StartCoroutine and have their turn next frame.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    // A shared copy, because the resumed code may start routines and so move the vector's
    // elements.
    auto state = routines_[i];
    if (state->cancelled || state->finished || !state->handle) continue;
    ResumeRoutine(*state);
  }
  // Frames are destroyed only now, when the loop is no longer resuming any of them.
  for (auto& r : routines_) {
    if ((r->finished || r->cancelled) && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->handle; }),
                  routines_.end());
}

// ---- lifecycle ----------------------------------------------------------------

void Engine::ComponentBecameLive(Component* c) {
  if (c->live_) return;
  c->live_ = true;
  c->liveIndex_ = live_.size();
  live_.push_back(c);
}

// Fills the gap with the last entry, using the stored index instead of a search. Order is the
// price: taking B out of A B C D leaves A D C, so components must not count on a fixed update
// order.
void Engine::ComponentLeftLive(Component* c) {
  if (!c->live_) return;
  c->live_ = false;
  size_t i = c->liveIndex_;
  if (i < live_.size() && live_[i] == c) {
    live_[i] = live_.back();
    live_[i]->liveIndex_ = i;
    live_.pop_back();
  }
}

void Engine::RequestStart(Component* c) {
  // The pending flag keeps a component that goes off and on before its first frame from being
  // queued twice.
  if (c->started_ || c->pendingStart_) return;
  c->pendingStart_ = true;
  pendingStarts_.push_back(c);
}

// Wakes an object and then its active descendants. Each component gets Awake once in its life and
// then OnEnable before the next component's turn, while Start is only queued. Callbacks may add
// components or switch the object off, so the list is walked by index and the active state is
// asked again before each call.
void Engine::Awaken(GameObject* o) {
  if (!o->activeSelf() || o->destroying()) return;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (c->destroying_ || !o->activeInHierarchy()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && !c->live_ && !c->destroying_ && o->activeInHierarchy()) {
      ComponentBecameLive(c);
      c->OnEnable();
      RequestStart(c);
    }
  }
  if (!o->activeInHierarchy()) return;
  std::vector<GameObject*> kids;
  for (auto& k : o->children_) kids.push_back(k.get());
  for (auto* k : kids)
    if (o->activeInHierarchy()) Awaken(k);
}

// Takes an object and its active descendants out of the per-frame calls. Routines are cancelled
// for good and do not resume on waking, while delayed calls stay queued and still run.
void Engine::Sleep(GameObject* o) {
  for (auto& up : o->components_) {
    Component* c = up.get();
    CancelRoutines(c);
    if (c->live_) {
      ComponentLeftLive(c);
      c->OnDisable();
    }
  }
  std::vector<GameObject*> kids;
  for (auto& k : o->children_) kids.push_back(k.get());
  for (auto* k : kids)
    if (k->activeSelf()) Sleep(k);
}

// ---- objects ------------------------------------------------------------------

void Engine::AttachRoot(std::unique_ptr<GameObject> root, Scene* scene) {
  root->scene_ = scene;
  root->parent_ = nullptr;
  scene->roots_.push_back(std::move(root));
}

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
  auto o = std::make_unique<GameObject>(this, name);
  return Adopt(std::move(o), parent);
}

// Ownership moves to the parent's children or to the active scene's roots. Waking comes last, when
// the tree is already in place, so Awake can use its parent and find it in the scene.
GameObject* Engine::Adopt(std::unique_ptr<GameObject> tree, GameObject* parent) {
  GameObject* raw = tree.get();
  if (parent) {
    tree->parent_ = parent;
    tree->scene_ = nullptr;
    parent->children_.push_back(std::move(tree));
  } else {
    AttachRoot(std::move(tree), active_);
  }
  if (raw->activeInHierarchy()) Awaken(raw);
  return raw;
}

void Engine::Destroy(GameObject* object, float delaySeconds) {
  // Trees still being built belong to no scene and are not the engine's to destroy.
  if (!object || !object->scene() || object->destroying_) return;
  // A delayed destroy leaves the object unmarked, so it goes on as normal until its time, which is
  // counted in game time.
  if (delaySeconds > 0) {
    destroyQueue_.push_back({object, time_.time + delaySeconds});
    return;
  }
  // Marking the whole tree at once stops its further updates in this frame, though its memory
  // stays until the queue is processed.
  ForSubtree(object, [](GameObject* o) {
    o->destroying_ = true;
    for (auto& c : o->components_) c->destroying_ = true;
  });
  destroyQueue_.push_back({object, time_.time});
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroying_) return;
  component->destroying_ = true;
  componentDestroyQueue_.push_back(component);
}

void Engine::ProcessDestroys() {
  // Taken over first, so components destroyed by the callbacks below wait for the next pass.
  auto comps = std::move(componentDestroyQueue_);
  componentDestroyQueue_.clear();
  for (Component* c : comps) {
    if (!c || !c->gameObject_->scene()) continue;
    GameObject* o = c->gameObject_;
    auto it = std::find_if(o->components_.begin(), o->components_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == o->components_.end()) continue;
    CancelRoutines(c);
    CancelInvokes(c);
    if (c->live_) {
      ComponentLeftLive(c);
      c->OnDisable();
    }
    // A component that never woke gets no OnDestroy, but ComponentGone still reports it to the
    // hooks.
    if (c->awoken_) c->OnDestroy();
    ComponentGone(c);
    // The callbacks may have changed the list; find the component again.
    it = std::find_if(o->components_.begin(), o->components_.end(), [c](const auto& p) { return p.get() == c; });
    if (it != o->components_.end()) o->components_.erase(it);
  }
  std::vector<Ref<GameObject>> due;
  // Taken only after the component callbacks, so objects they destroy without a delay still go in
  // this pass.
  auto queue = std::move(destroyQueue_);
  destroyQueue_.clear();
  for (auto& [o, when] : queue) {
    if (when <= time_.time + 1e-9)
      due.push_back(o);
    else
      destroyQueue_.push_back({o, when});
  }
  for (GameObject* o : due) {
    if (!o) continue;  // went with a destroyed parent
    DestroyNow(o);
  }
  for (auto& r : routines_) {
    if (r->cancelled && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->handle; }),
                  routines_.end());
}

// Works in passes over the whole tree: mark, disable, OnDestroy, hooks, then free. An OnDestroy
// therefore finds the rest of the tree still allocated and already switched off.
void Engine::DestroyNow(GameObject* object) {
  std::vector<GameObject*> all;
  ForSubtree(object, [&](GameObject* o) {
    all.push_back(o);
    // Needed for trees that Destroy did not mark, such as those with a delay or those removed by a
    // scene change.
    o->destroying_ = true;
    for (auto& c : o->components_) c->destroying_ = true;
  });
  for (auto* o : all) {
    for (auto& c : o->components_) {
      CancelRoutines(c.get());
      CancelInvokes(c.get());
      if (c->live_) {
        ComponentLeftLive(c.get());
        c->OnDisable();
      }
    }
  }
  for (auto* o : all)
    for (auto& c : o->components_)
      if (c->awoken_) c->OnDestroy();
  for (auto* o : all)
    for (auto& c : o->components_) ComponentGone(c.get());
  // Drop routine frames before the components they belong to go away.
  for (auto& r : routines_) {
    if (r->cancelled && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
  // The object leaves its owner's list before it is freed, so the list does not hold it while its
  // destructors run.
  std::unique_ptr<GameObject> owned;
  if (object->parent_) {
    owned = object->parent_->DetachChild(object);
  } else {
    for (auto& s : scenes_) {
      auto& roots = s->roots_;
      for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->get() == object) {
          owned = std::move(*it);
          roots.erase(it);
          break;
        }
      if (owned) break;
    }
  }
  owned.reset();
}

void Engine::ComponentGone(Component* c) {
  // It may be waiting for a Start that must not come.
  std::erase(pendingStarts_, c);
  // Hooks hear of each component about to be freed, whether it ever woke or not, and the copy lets
  // them remove themselves.
  auto hooks = destroyHooks_;
  for (auto& [id, fn] : hooks) fn(c);
}

int Engine::AddDestroyHook(std::function<void(Component*)> fn) {
  destroyHooks_.push_back({nextHook_, std::move(fn)});
  return nextHook_++;
}

void Engine::RemoveDestroyHook(int id) {
  std::erase_if(destroyHooks_, [id](const auto& h) { return h.first == id; });
}

// Moves a whole tree: given a child, it climbs to the topmost ancestor and takes that. No
// lifecycle callbacks run, and a tree that belongs to no scene yet is left alone.
void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  while (object->parent_) object = object->parent_;
  if (object->scene_ == keptScene_ || !object->scene_) return;
  auto& roots = object->scene_->roots_;
  for (auto it = roots.begin(); it != roots.end(); ++it) {
    if (it->get() == object) {
      auto owned = std::move(*it);
      roots.erase(it);
      owned->scene_ = keptScene_;
      owned->keepAcrossLoads_ = true;
      keptScene_->roots_.push_back(std::move(owned));
      return;
    }
  }
}

// The active scene comes first, so lookups by name or tag prefer its objects to kept ones.
std::vector<Scene*> Engine::LoadedScenes() const { return {active_, keptScene_}; }

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> out;
  for (auto* s : LoadedScenes())
    for (auto& r : s->roots()) out.push_back(r.get());
  return out;
}

namespace {
GameObject* FindByName(GameObject* o, const std::string& name) {
  // An inactive object hides its whole subtree from the search.
  if (!o->activeInHierarchy() || o->destroying()) return nullptr;
  if (o->name() == name) return o;
  for (auto& c : o->children())
    if (auto* f = FindByName(c.get(), name)) return f;
  return nullptr;
}
void CollectTagged(GameObject* o, const std::string& tag, std::vector<GameObject*>& out, bool first) {
  // With first set, one match is enough and the rest of the walk returns at once.
  if (!o->activeInHierarchy() || o->destroying() || (first && !out.empty())) return;
  if (o->tag() == tag) out.push_back(o);
  for (auto& c : o->children()) CollectTagged(c.get(), tag, out, first);
}
}  // namespace

// A slash makes the text a path that begins at a root: Hall/Door and /Hall/Door both mean Door
// under the root Hall, and /Hall means the root alone. Roots may share a name, so the search goes
// on past one whose path leads to no active object. Without a slash, the first active match at any
// depth is taken, parents before children.
GameObject* Engine::Find(const std::string& nameOrPath) const {
  if (nameOrPath.find('/') != std::string::npos) {
    std::string p = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
    size_t slash = p.find('/');
    std::string root = p.substr(0, slash);
    for (auto* r : Roots()) {
      if (r->name() != root || r->destroying()) continue;
      GameObject* o = slash == std::string::npos ? r : r->FindPath(p.substr(slash + 1));
      if (o && o->activeInHierarchy()) return o;
    }
    return nullptr;
  }
  for (auto* r : Roots())
    if (auto* f = FindByName(r, nameOrPath)) return f;
  return nullptr;
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto* r : Roots()) {
    CollectTagged(r, tag, out, true);
    if (!out.empty()) return out[0];
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto* r : Roots()) CollectTagged(r, tag, out, false);
  return out;
}

// ---- scenes -------------------------------------------------------------------

void Engine::SetBuildList(std::vector<BuildEntry> entries) { buildList_ = std::move(entries); }

const BuildEntry* Engine::FindBuildEntry(const std::string& nameOrAlias) const {
  for (auto& e : buildList_) {
    if (e.name == nameOrAlias) return &e;
    for (auto& a : e.aliases)
      if (a == nameOrAlias) return &e;
  }
  return nullptr;
}

const BuildEntry* Engine::FindBuildEntry(int index) const {
  for (auto& e : buildList_)
    if (e.index == index) return &e;
  return nullptr;
}

// Only queues a copy of the entry; ProcessLoad takes the loads one at a time in call order. An
// unknown index is logged and gives null, so callers must check the result.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  const BuildEntry* e = FindBuildEntry(buildIndex);
  if (!e) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return nullptr;
  }
  PendingLoad p;
  p.entry = *e;
  p.op = std::make_shared<AsyncOperation>();
  auto op = p.op;
  pending_.push_back(std::move(p));
  return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
  const BuildEntry* e = FindBuildEntry(name);
  if (!e) {
    Log::Error("Scene '" + name + "' is not in the build list");
    return nullptr;
  }
  return LoadSceneAsync(e->index);
}

// Moves the first load on by one stage a frame: build the trees apart from any scene, count them
// off by loadBudget_, then activate. With 250 objects and a budget of 100, the frames reach 100,
// 200 and 250, and the fourth one swaps the scenes.
void Engine::ProcessLoad() {
  if (pending_.empty()) return;
  PendingLoad& p = pending_.front();
  if (!p.built) {
    p.built = true;
    std::string error;
    // Without a builder, only an entry that names no file can load, and it gives an empty scene.
    bool ok = sceneBuilder_ ? sceneBuilder_(*this, p.entry, p.roots, error) : p.entry.file.empty();
    if (!ok) {
      if (error.empty()) error = "no scene builder for scene '" + p.entry.name + "'";
      Log::Error(error);
      lastLoadError_ = error;
      p.op->error = error;
      // A failed load is done as well, so code waiting for isDone does not hang; it has to look at
      // error. The active scene stays as it was.
      p.op->isDone = true;
      pending_.pop_front();
      return;
    }
    for (auto& r : p.roots) ForSubtree(r.get(), [&](GameObject*) { ++p.total; });
    // An empty scene counts as one object, which avoids dividing by 0 below.
    if (p.total == 0) p.total = 1;
  }
  if (p.done < p.total) {
    p.done = std::min(p.total, p.done + std::max<size_t>(1, loadBudget_));
    // Progress stops at 0.9 until activation sets it to 1, so a caller holding activation back can
    // tell that the objects are ready.
    p.op->progress = 0.9f * static_cast<float>(p.done) / static_cast<float>(p.total);
    return;  // activation happens on a later frame, as with a real asynchronous load
  }
  // A load held back here keeps its place at the front, and the ones behind it wait.
  if (!p.op->allowSceneActivation) return;
  ActivateLoaded();
}

void Engine::ActivateLoaded() {
  // Taken off the queue first, because the callbacks below may queue further loads.
  PendingLoad p = std::move(pending_.front());
  pending_.pop_front();
  // Single mode: everything of the old scene goes, with its callbacks.
  std::vector<Ref<GameObject>> old;
  for (auto& r : active_->roots_) old.push_back(r.get());
  // Trees moved by DontDestroyOnLoad sit in the other scene, so this loop does not reach them.
  for (GameObject* o : old)
    if (o) DestroyNow(o);
  active_->roots_.clear();
  auto scene = std::make_unique<Scene>(p.entry.name, p.entry.index);
  Scene* raw = scene.get();
  // The new scene takes the old one's slot, which frees the old Scene; pointers to it must not be
  // kept across a load.
  for (auto& s : scenes_)
    if (s.get() == active_) s = std::move(scene);
  active_ = raw;
  std::vector<Ref<GameObject>> roots;
  for (auto& r : p.roots) {
    roots.push_back(r.get());
    AttachRoot(std::move(r), active_);
  }
  // The roots are all attached before the first one wakes, so an Awake can find objects under the
  // other roots.
  for (GameObject* r : roots)
    if (r) Awaken(r);
  lastLoadError_.clear();
  // Reported only after the Awake calls, so code that sees isDone finds the scene already awake.
  p.op->progress = 1;
  p.op->isDone = true;
}

void Engine::RegisterTemplate(const std::string& name, TemplateBuilder build) { templates_[name] = std::move(build); }

GameObject* Engine::Instantiate(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                                GameObject* parent) {
  auto it = templates_.find(templateName);
  if (it == templates_.end()) {
    Log::Error("No template named '" + templateName + "'");
    return nullptr;
  }
  std::string error;
  auto tree = it->second(*this, error);
  if (!tree) {
    Log::Error("Template '" + templateName + "' could not be built: " + error);
    return nullptr;
  }
  // Both values are relative to the parent, and they are set before Adopt so that Awake already
  // sees them.
  tree->transform().set_localPosition(position);
  tree->transform().set_localRotation(rotation);
  return Adopt(std::move(tree), parent);
}

// ---- physics ------------------------------------------------------------------

void Engine::SetPhysics(PhysicsBackend* backend) {
  physics_ = backend;
  // With no backend Raycast reports no hit, and the fixed steps go on without a simulation.
  if (!backend) return;
  // Colliders and bodies already live join the new simulation.
  for (auto* c : live_) {
    if (auto* rb = dynamic_cast<Rigidbody*>(c)) backend->AddRigidbody(rb);
  }
  // A second pass, so that a collider is added after the body it may move with.
  for (auto* c : live_) {
    if (auto* col = dynamic_cast<Collider*>(c)) backend->AddCollider(col);
  }
}

bool Engine::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                     bool hitTriggers) {
  if (!physics_) return false;
  return physics_->Raycast(origin, direction, maxDistance, hit, hitTriggers);
}

// Gives a pair one form whichever way round it is reported, so it has a single entry in the sets.
// The order is by address and says nothing about the colliders themselves.
Engine::TouchPair Engine::Ordered(Collider* a, Collider* b) { return a < b ? TouchPair{a, b} : TouchPair{b, a}; }

void Engine::ReportTouch(Collider* a, Collider* b, const Vector3& rv, const Vector3& point, const Vector3& normal) {
  if (!a || !b || a == b) return;
  auto pair = Ordered(a, b);
  if (a->isTrigger || b->isTrigger) {
    touchingNow_.insert(pair);
  } else {
    // Relative velocity as seen from the first collider of the ordered pair.
    Vector3 v = pair.a == a ? rv : -rv;
    // emplace keeps the first report, so a pair touching at several points in one step gives one
    // collision, with the first point and normal.
    solidNow_.emplace(pair, PendingCollision{v, point, normal});
  }
}

// Compares this step's trigger pairs with the last step's: in both is a stay, only in the new set
// an enter, only in the old one an exit. If A-B and A-C touched before and A-C and A-D touch now,
// A-C stays, A-D enters and A-B exits. Solid pairs are compared the same way but send only the
// enter.
void Engine::FinishContacts() {
  std::set<TouchPair> current = touchingNow_;
  current.insert(pinned_.begin(), pinned_.end());
  touchingNow_.clear();
  std::vector<std::pair<TouchPair, int>> events;
  for (auto& p : current) events.push_back({p, touching_.count(p) ? kStay : kEnter});
  for (auto& p : touching_)
    if (!current.count(p)) events.push_back({p, kExit});
  // Brought up to date before the callbacks, which may pin, unpin or disable colliders and so
  // change the set themselves.
  touching_ = std::move(current);
  for (auto& [p, kind] : events) {
    // An earlier callback may have destroyed a collider of a later pair.
    if (p.a->destroying_ || p.b->destroying_) continue;
    SendTrigger(p.a, p.b, kind);
    if (!p.b->destroying_ && !p.a->destroying_) SendTrigger(p.b, p.a, kind);
  }
  std::set<TouchPair> nowSolid;
  std::vector<std::pair<TouchPair, PendingCollision>> enters;
  for (auto& [p, info] : solidNow_) {
    nowSolid.insert(p);
    if (!solidTouching_.count(p)) enters.push_back({p, info});
  }
  solidNow_.clear();
  solidTouching_ = std::move(nowSolid);
  for (auto& [p, info] : enters) {
    if (p.a->destroying_ || p.b->destroying_) continue;
    SendCollision(p.a, p.b, info.relativeVelocity, info.point, info.normal);
    if (!p.a->destroying_ && !p.b->destroying_)
      SendCollision(p.b, p.a, -info.relativeVelocity, info.point, -info.normal);
  }
}

namespace {
// Contacts reach the collider's own object and the object of the body it moves with.
std::vector<GameObject*> Receivers(Collider* c) {
  std::vector<GameObject*> out{c->gameObject()};
  // The test keeps a collider on the body's own object from being told twice.
  if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != c->gameObject())
    out.push_back(rb->gameObject());
  return out;
}
std::vector<Component*> LiveComponents(GameObject* o) {
  std::vector<Component*> out;
  for (auto& c : o->components())
    if (c->isActiveAndEnabled()) out.push_back(c.get());
  return out;
}
}  // namespace

void Engine::SendTrigger(Collider* self, Collider* other, int kind) {
  for (auto* o : Receivers(self)) {
    for (auto* c : LiveComponents(o)) {
      // An earlier callback may have switched this component off. The pointer itself still holds,
      // as Destroy puts off the freeing.
      if (!c->isActiveAndEnabled()) continue;
      if (kind == kEnter)
        c->OnTriggerEnter(other);
      else if (kind == kStay)
        c->OnTriggerStay(other);
      else
        c->OnTriggerExit(other);
    }
  }
}

void Engine::SendCollision(Collider* self, Collider* other, const Vector3& rv, const Vector3& p, const Vector3& n) {
  Collision col;
  col.collider = other;
  col.gameObject = other->gameObject();
  col.rigidbody = other->attachedRigidbody();
  col.relativeVelocity = rv;
  col.point = p;
  col.normal = n;
  for (auto* o : Receivers(self))
    for (auto* c : LiveComponents(o))
      if (c->isActiveAndEnabled()) c->OnCollisionEnter(col);
}

// Holds a pair as touching without any report from physics. The enter calls go out at once if the
// pair was not touching yet, and FinishContacts then sends a stay in each step until it is
// unpinned.
void Engine::PinTrigger(Collider* a, Collider* b) {
  if (!a || !b || a == b) return;
  auto p = Ordered(a, b);
  pinned_.insert(p);
  if (touching_.insert(p).second) {
    SendTrigger(p.a, p.b, kEnter);
    SendTrigger(p.b, p.a, kEnter);
  }
}

// The exit calls go out at once. If physics still reports the pair, the next step takes it as a
// new touch and sends enter again.
void Engine::UnpinTrigger(Collider* a, Collider* b) {
  if (!a || !b) return;
  auto p = Ordered(a, b);
  pinned_.erase(p);
  if (touching_.erase(p)) {
    SendTrigger(p.a, p.b, kExit);
    SendTrigger(p.b, p.a, kExit);
  }
}

// Sends both sides a collision right away, with default point and normal. No contact is recorded,
// so calling it again sends it again.
void Engine::DeliverCollision(Collider* a, Collider* b, const Vector3& relativeVelocity) {
  if (!a || !b || a == b) return;
  SendCollision(a, b, relativeVelocity, {}, {});
  SendCollision(b, a, -relativeVelocity, {}, {});
}

// The sets hold plain pointers, which must not outlast the collider. erase returns the next
// position, so entries can be removed during the walk.
void Engine::ColliderGone(Collider* c) {
  auto drop = [c](std::set<TouchPair>& s) {
    for (auto it = s.begin(); it != s.end();) it = (it->a == c || it->b == c) ? s.erase(it) : std::next(it);
  };
  drop(touching_);
  drop(touchingNow_);
  drop(pinned_);
  drop(solidTouching_);
  for (auto it = solidNow_.begin(); it != solidNow_.end();)
    it = (it->first.a == c || it->first.b == c) ? solidNow_.erase(it) : std::next(it);
}

// ---- everything else ----------------------------------------------------------

Material* Engine::FindMaterial(const std::string& name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second.get();
}

Material* Engine::GetOrCreateMaterial(const std::string& name) {
  // A new name gets an empty slot that is filled at once. The material is held by pointer, so its
  // address stays the same as the table grows.
  auto& slot = materials_[name];
  if (!slot) slot = std::make_unique<Material>(name);
  return slot.get();
}

// Takes the first match in root order, so a tagged camera in the active scene wins over a kept
// one.
Camera* Engine::MainCamera() const {
  for (auto* r : Roots()) {
    for (auto* cam : r->GetComponentsInChildren<Camera>())
      if (cam->isActiveAndEnabled() && cam->gameObject()->tag() == "MainCamera") return cam;
  }
  return nullptr;
}

EventSystem* Engine::eventSystem() const {
  auto it = instances_.find(std::type_index(typeid(EventSystem)));
  // The cast relies on the entry under this key being a Ref<EventSystem>. Nothing is created here,
  // so callers must expect null.
  return it == instances_.end() ? nullptr : static_cast<Ref<EventSystem>*>(it->second.get())->get();
}

void Engine::SendApplicationPause(bool paused) {
  // The copy lets callbacks change live_, and the check skips components that an earlier callback
  // switched off.
  auto copy = live_;
  for (auto* c : copy)
    if (c->live_) c->OnApplicationPause(paused);
}

void Engine::SendApplicationQuit() {
  auto copy = live_;
  for (auto* c : copy)
    if (c->live_) c->OnApplicationQuit();
}

}  // namespace trelvona
