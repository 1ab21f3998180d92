#include "app/window/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace trelvona {

namespace {

// What depends only on a vertex and its face (the hemisphere ambient, the sun's angle, the
// texture laid on by world position) is worked out per vertex: city faces are flat, so
// that is exact there, and a software rasteriser pays per pixel for everything else.
const char* kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProj;
uniform mat4 uSunViewProj;
uniform float uWorldTile;
uniform vec3 uSunDir;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vSun;
out vec3 vAmbient;
out float vSunAngle;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormal * aNormal;
  vec3 n = normalize(vNormal);
  vUv = aUv;
  if (uWorldTile > 0.0) {
    vec3 a = abs(n);
    vUv = (a.y > 0.6 ? w.xz : a.x > a.z ? vec2(w.z, w.y) : w.xy) / uWorldTile;
  }
  vAmbient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vSunAngle = max(dot(n, uSunDir), 0.0);
  // Pushed off the surface along its normal, so a face does not shade itself. The sun's
  // projection is orthographic (w stays 1), so its map coordinates interpolate as they are.
  vSun = (uSunViewProj * vec4(w.xyz + n * 0.06, 1.0)).xyz * 0.5 + 0.5;
  gl_Position = uViewProj * w;
}
)";

const char* kSceneFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vSun;
in vec3 vAmbient;
in float vSunAngle;
uniform vec4 uColor;       // linear
uniform vec3 uEmission;    // linear
uniform float uGloss;
uniform vec3 uEye;
uniform vec3 uNightGlow;   // lit windows of a facade, where its texture is see-through
uniform sampler2D uAlbedo;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz, range
uniform vec4 uLightColor[8];  // linear colour × intensity, cosine of the spot's half cone (-1: point)
uniform vec4 uLightDir[8];
out vec4 frag;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

float Shadow() {
  if (uShadows == 0) return 1.0;
  vec3 p = vSun;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // The comparison filters the four nearest texels: soft enough edges for one lookup.
  return texture(uShadowMap, p);
}

// Linear to display colour: x^(1/2.2) within a step or two of 255 above 0.01, for the
// price of a square root.
vec3 Encode(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return 1.138 * sqrt(c) - 0.138 * c;
}

void main() {
  vec4 tex = texture(uAlbedo, vUv);
  vec3 albedo = uColor.rgb * tex.rgb;
  // The shadow map only where the sun reaches: a software rasteriser skips a branch that
  // no pixel of a block takes.
  float sun = vSunAngle;
  if (sun > 0.0) sun *= Shadow();
  vec3 lit = albedo * (vAmbient + uSunColor * sun);
  vec3 toEye = uEye - vWorld;
  if (uGloss > 0.0) {
    vec3 n = normalize(vNormal), v = normalize(toEye);
    lit += uSunColor * (0.4 * sun * uGloss * pow(max(dot(n, normalize(uSunDir + v)), 0.0), 8.0 + 120.0 * uGloss));
  }
#ifdef LAMPS
  vec3 n = normalize(vNormal), v = normalize(toEye);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toLight = uLightPos[i].xyz - vWorld;
    float d = length(toLight);
    vec3 l = toLight / max(d, 1e-4);
    float range = uLightPos[i].w;
    float fall = clamp(1.0 - d / range, 0.0, 1.0);
    fall *= fall;
    float cone = 1.0;
    if (uLightColor[i].w > -1.0) {
      float c = dot(-l, uLightDir[i].xyz);
      cone = smoothstep(uLightColor[i].w, mix(uLightColor[i].w, 1.0, 0.35), c);
    }
    float diffuse = max(dot(n, l), 0.0);
    float s = uGloss > 0.0 ? uGloss * pow(max(dot(n, normalize(l + v)), 0.0), 16.0 + 60.0 * uGloss) : 0.0;
    lit += uLightColor[i].rgb * fall * cone * (albedo * diffuse + vec3(0.3 * s));
  }
#endif
  lit += uEmission;
#ifdef LAMPS
  if (uNightGlow.r + uNightGlow.g + uNightGlow.b > 0.0 && tex.a < 0.5 && abs(n.y) < 0.6) {
    float on = step(0.45, Hash(floor(vUv * 4.0) + floor(vWorld.xz / 97.0)));
    lit = mix(lit, uNightGlow * (0.6 + 0.4 * Hash(floor(vUv * 4.0) + 3.0)), on);
  }
#endif
  // Over-bright light keeps its hue: a blue car in the head lights stays blue.
  float peak = max(max(lit.r, lit.g), lit.b);
  if (peak > 1.0) lit /= peak;
  // exp(-(distance × density)²), from the squared distance.
  float fog = 1.0 - exp2(dot(toEye, toEye) * uFogDensity);
  lit = mix(lit, uFogColor, fog);
  frag = vec4(Encode(lit), uColor.a);
}
)";

// Depth only: the sun's shadow map.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * w;
}
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// One triangle over the whole view. The view ray is linear across the screen, so each
// corner works out its own and the pixels only normalise what they are given.
const char* kSkyVertex = R"(#version 330 core
uniform mat3 uViewToWorld;
uniform vec2 uTanHalf;  // the view's half extent at one metre ahead, x and y
out vec3 vRay;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vRay = uViewToWorld * vec3(p * uTanHalf, -1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform float uSunDisc;
out vec4 frag;
void main() {
  vec3 dir = normalize(vRay);
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(dir.y)) : mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
  float toSun = max(dot(dir, uSunDir), 0.0);
  if (uSunDisc > 0.0 && toSun > 0.5) {
    float glow = toSun * toSun;
    glow *= glow;  // 4
    glow *= glow;  // 8
    float halo = glow * toSun * toSun * toSun * toSun;  // 12
    c += uSunDisc * (pow(toSun, 900.0) * 4.0 + halo * 0.12);
  }
  c = clamp(c, 0.0, 1.0);
  frag = vec4(1.138 * sqrt(c) - 0.138 * c, 1.0);  // as the scene's Encode
}
)";

// A kept map picture laid under a map's view: the picture's own square, carried into the
// view by the map of one orthographic camera onto the other.
const char* kPictureVertex = R"(#version 330 core
uniform mat4 uPictureToView;
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4((uPictureToView * vec4(p, 0.0, 1.0)).xy, 0.0, 1.0);
}
)";

const char* kPictureFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 frag;
void main() { frag = texture(uPicture, vUv); }
)";

glm::vec3 Linear(const Color& c) { return {std::pow(c.r, 2.2f), std::pow(c.g, 2.2f), std::pow(c.b, 2.2f)}; }

unsigned Compile(GLenum type, const char* source, std::string& error) {
  unsigned s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The six planes of the view volume (inward normals), for sphere tests.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  glm::mat4 t = glm::transpose(m);
  std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

// The winding that faces the viewer: a mirrored placement turns it round.
int MirroredFace(const DrawItem& item) { return glm::determinant(glm::mat3(item.model)) < 0 ? GL_CCW : GL_CW; }

bool InView(const std::array<glm::vec4, 6>& planes, const DrawItem& item) {
  for (auto& p : planes)
    if (glm::dot(glm::vec3(p), item.center) + p.w < -item.radius) return false;
  return true;
}

}  // namespace

bool SceneRenderer::Shading::Build(const char* vertex, const char* fragment, std::string& error) {
  if (!program.Build(vertex, fragment, error)) return false;
  const Program& s = program;
  u = {s.At("uModel"),      s.At("uNormal"),   s.At("uViewProj"),   s.At("uSunViewProj"),   s.At("uColor"),
       s.At("uEmission"),   s.At("uGloss"),    s.At("uEye"),        s.At("uWorldTile"),     s.At("uNightGlow"),
       s.At("uSunDir"),     s.At("uSunColor"), s.At("uSkyAmbient"), s.At("uGroundAmbient"), s.At("uFogColor"),
       s.At("uFogDensity"), s.At("uShadows"),  s.At("uLightCount"), s.At("uLightPos"),      s.At("uLightColor"),
       s.At("uLightDir"),   s.At("uAlbedo"),   s.At("uShadowMap")};
  return true;
}

bool SceneRenderer::Program::Build(const char* vertex, const char* fragment, std::string& error) {
  unsigned vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return false;
  unsigned fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) return false;
  id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    error = std::string("a scene shader does not link: ") + log;
    return false;
  }
  return true;
}

int SceneRenderer::Program::At(const char* name) const { return glGetUniformLocation(id, name); }

SceneRenderer::~SceneRenderer() {
  for (auto& m : gpu_) {
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
  }
  for (unsigned p : {plain_.program.id, lit_.program.id, depth_.id, sky_.id, picture_.id})
    if (p) glDeleteProgram(p);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  for (const ShadowTarget& t : shadow_) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.map) glDeleteTextures(1, &t.map);
  }
}

bool SceneRenderer::Init(const std::string& contentDir, std::string& error) {
  catalog_ = MeshCatalog(contentDir);
  textures_.Init(contentDir);
  // The lamp loop costs a software rasteriser dearly even when it runs no lamp, so draws
  // that no lamp reaches (and no lit window) use a program without it.
  std::string lamps = kSceneFragment;
  lamps.insert(lamps.find('\n') + 1, "#define LAMPS\n");
  if (!plain_.Build(kSceneVertex, kSceneFragment, error) || !lit_.Build(kSceneVertex, lamps.c_str(), error) ||
      !depth_.Build(kDepthVertex, kDepthFragment, error) || !sky_.Build(kSkyVertex, kSkyFragment, error) ||
      !picture_.Build(kPictureVertex, kPictureFragment, error))
    return false;
  glGenVertexArrays(1, &skyVao_);

  for (ShadowTarget& t : shadow_)
    if (!MakeShadowTarget(t)) {
      error = "the shadow map's framebuffer is incomplete";
      return false;
    }
  return true;
}

bool SceneRenderer::MakeShadowTarget(ShadowTarget& t) {
  glGenTextures(1, &t.map);
  glBindTexture(GL_TEXTURE_2D, t.map);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.map, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return complete;
}

// What was uploaded for the meshes of a scene that is gone; their ids may name new ones.
// True when any went.
bool SceneRenderer::ReleaseGone() {
  std::vector<int> gone = catalog_.TakeReleased();
  for (int id : gone) {
    if (id >= static_cast<int>(gpu_.size())) continue;
    GpuMesh& g = gpu_[static_cast<size_t>(id)];
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    g = GpuMesh{};
  }
  return !gone.empty();
}

const SceneRenderer::GpuMesh& SceneRenderer::Upload(int mesh) {
  if (static_cast<int>(gpu_.size()) <= mesh) gpu_.resize(static_cast<size_t>(mesh) + 1);
  GpuMesh& g = gpu_[static_cast<size_t>(mesh)];
  if (g.vao) return g;
  const auto& data = catalog_.mesh(mesh).data.vertices;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  const GLsizei stride = MeshBuilder::kFloatsPerVertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  return g;
}

// The sphere that holds the first stretch of the view, the part that gets shadows.
SceneRenderer::Sphere SceneRenderer::ShadowedPart(const CameraSetup& camera) {
  glm::mat4 inverse = glm::inverse(camera.projection * camera.view);
  float farDepth = std::min(camera.farPlane, kShadowDistance);
  // Depth in NDC of a view distance, for a perspective projection.
  auto ndcZ = [&](float d) {
    glm::vec4 clip = camera.projection * glm::vec4(0, 0, -d, 1);
    return clip.z / clip.w;
  };
  std::vector<glm::vec3> corners;
  for (float z : {ndcZ(camera.nearPlane), ndcZ(farDepth)})
    for (float x : {-1.f, 1.f})
      for (float y : {-1.f, 1.f}) {
        glm::vec4 p = inverse * glm::vec4(x, y, z, 1);
        corners.push_back(glm::vec3(p) / p.w);
      }
  Sphere s{glm::vec3(0.f), 0};
  for (auto& c : corners) s.center += c / 8.f;
  for (auto& c : corners) s.radius = std::max(s.radius, glm::length(c - s.center));
  return s;
}

// An orthographic box along the sun around a sphere, its centre snapped to whole shadow
// texels.
glm::mat4 SceneRenderer::FitShadow(const Sphere& part, const glm::vec3& sunDirection) {
  float radius = std::ceil(part.radius);
  glm::vec3 up = std::fabs(sunDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 view = glm::lookAt(glm::vec3(0.f), -sunDirection, up);
  float texel = 2 * radius / kShadowSize;
  glm::vec3 lightCenter = glm::vec3(view * glm::vec4(part.center, 1));
  lightCenter.x = std::floor(lightCenter.x / texel) * texel;
  lightCenter.y = std::floor(lightCenter.y / texel) * texel;
  // Casters up to 150 m towards the sun from the view's sphere still shade it.
  glm::mat4 projection = glm::ortho(lightCenter.x - radius, lightCenter.x + radius, lightCenter.y - radius,
                                    lightCenter.y + radius, -lightCenter.z - radius - 150.f, -lightCenter.z + radius);
  return projection * view;
}

// The static city's shadows are drawn into a map of their own, around a sphere a little
// larger than the view's shadowed part, and kept while that part stays inside it: each
// frame then copies them and adds only what moves. Returns the sun's projection and the
// map to sample.
unsigned SceneRenderer::Shadows(const std::vector<DrawItem>& items, const SceneLook& look, const CameraSetup& camera,
                                glm::mat4& sunViewProj) {
  Sphere part = ShadowedPart(camera);
  std::size_t city = CityOf(items, look, camera);
  if (city == 0) {
    // No static city (the garage): everything is drawn into a map fitted to the view.
    sunViewProj = FitShadow(part, look.sunDirection);
    std::vector<const DrawItem*> casters = Casters(items, sunViewProj, false);
    stats_.shadowCasters = static_cast<int>(casters.size());
    DrawShadows(shadow_[1], casters, sunViewProj, true);
    return shadow_[1].map;
  }
  CityShadow& kept = cityShadow_;
  float off = glm::length(part.center - kept.around.center) + part.radius;
  bool holds = kept.city == city && kept.sun == look.sunDirection && off <= kept.around.radius &&
               kept.around.radius <= part.radius + 2 * kShadowSlack;
  if (!holds) {
    kept.city = city;
    kept.sun = look.sunDirection;
    kept.around = {part.center, part.radius + kShadowSlack};
    kept.viewProj = FitShadow(kept.around, look.sunDirection);
    DrawShadows(shadow_[0], Casters(items, kept.viewProj, true), kept.viewProj, true);
  }
  sunViewProj = kept.viewProj;
  std::vector<const DrawItem*> moving = Casters(items, sunViewProj, false);
  stats_.shadowCasters = static_cast<int>(moving.size());
  if (moving.empty()) return shadow_[0].map;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shadow_[0].fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_[1].fbo);
  glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DrawShadows(shadow_[1], moving, sunViewProj, false);
  return shadow_[1].map;
}

// What casts a shadow inside the sun's box: the static city's batches, or all the rest.
std::vector<const DrawItem*> SceneRenderer::Casters(const std::vector<DrawItem>& items, const glm::mat4& sunViewProj,
                                                    bool city) {
  auto sunPlanes = FrustumPlanes(sunViewProj);
  std::vector<const DrawItem*> casters;
  for (const DrawItem& i : items)
    if (i.staticChunk == city && !i.transparent() && !i.mapOnly && !i.ground && InView(sunPlanes, i))
      casters.push_back(&i);
  return casters;
}

void SceneRenderer::DrawShadows(const ShadowTarget& target, const std::vector<const DrawItem*>& casters,
                                const glm::mat4& sunViewProj, bool clear) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_SCISSOR_TEST);
  if (clear) glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.f, 4.f);
  DrawDepth(casters, sunViewProj);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Depth only, both faces: the sun's shadow map.
void SceneRenderer::DrawDepth(const std::vector<const DrawItem*>& items, const glm::mat4& viewProj) {
  glUseProgram(depth_.id);
  glUniformMatrix4fv(depth_.At("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  int uModel = depth_.At("uModel");
  int boundMesh = -1;
  glDisable(GL_CULL_FACE);
  for (const DrawItem* item : items) {
    const MeshSection& s = catalog_.mesh(item->mesh).sections[static_cast<size_t>(item->section)];
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(item->model));
    if (item->mesh != boundMesh) glBindVertexArray(Upload(boundMesh = item->mesh).vao);
    glDrawArrays(GL_TRIANGLES, s.first, s.count);
  }
}

// Drawn after the opaque items at the far plane, so it shades only the pixels they left.
void SceneRenderer::DrawSky(const SceneLook& look, const CameraSetup& camera) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(sky_.id);
  glm::mat3 viewToWorld = glm::inverse(glm::mat3(camera.view));
  glUniformMatrix3fv(sky_.At("uViewToWorld"), 1, GL_FALSE, glm::value_ptr(viewToWorld));
  glUniform2f(sky_.At("uTanHalf"), 1 / camera.projection[0][0], 1 / camera.projection[1][1]);
  glm::vec3 zenith = Linear(look.zenith), horizon = Linear(look.horizon), ground = Linear(look.groundAmbient) * 0.8f;
  glUniform3fv(sky_.At("uZenith"), 1, glm::value_ptr(zenith));
  glUniform3fv(sky_.At("uHorizon"), 1, glm::value_ptr(horizon));
  glUniform3fv(sky_.At("uGround"), 1, glm::value_ptr(ground));
  glUniform3fv(sky_.At("uSunDir"), 1, glm::value_ptr(look.sunDirection));
  glUniform1f(sky_.At("uSunDisc"), look.night ? 0.15f : 1.f);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawItems(const std::vector<const DrawItem*>& order, const std::vector<LightItem>& lights,
                              bool night, const glm::vec3& eye) {
  struct Near {
    float score;
    const LightItem* light;
  };
  std::vector<Near> nearest;
  glm::vec3 glow = night ? glm::vec3(1.0f, 0.72f, 0.4f) * 0.85f : glm::vec3(0.f);
  unsigned boundTexture = 0;
  int boundMesh = -1, frontFace = 0;
  bool culling = glIsEnabled(GL_CULL_FACE), mayCull = culling;
  const Shading* bound = nullptr;
  for (const DrawItem* item : order) {
    const MeshSection& s = catalog_.mesh(item->mesh).sections[static_cast<size_t>(item->section)];
    // The lamps that reach this draw, strongest first.
    nearest.clear();
    // A city chunk is reached by dozens of street lamps at once: those nearer the eye win,
    // where their pools of light show.
    for (const LightItem& l : lights) {
      float gap = std::max(0.f, glm::length(l.position - item->center) - item->radius);
      if (gap >= l.range) continue;
      float away = glm::length(l.position - eye) / l.range;
      nearest.push_back({l.intensity * (1 - gap / l.range) / (1 + away), &l});
    }
    const Shading& shading = night || !nearest.empty() ? lit_ : plain_;
    if (&shading != bound) glUseProgram((bound = &shading)->program.id);
    const Uniforms& u = shading.u;
    glm::mat3 basis(item->model);
    int face = MirroredFace(*item);
    if (face != frontFace) glFrontFace(static_cast<GLenum>(frontFace = face));
    glm::mat3 normal = glm::transpose(glm::inverse(basis));
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item->model));
    glUniformMatrix3fv(u.normal, 1, GL_FALSE, glm::value_ptr(normal));
    glm::vec3 color = Linear(item->color), emission = Linear(item->emission);
    glUniform4f(u.color, color.r, color.g, color.b, item->color.a);
    glUniform3fv(u.emission, 1, glm::value_ptr(emission));
    glUniform1f(u.gloss, item->gloss);
    glUniform1f(u.worldTile, item->worldTile);
    glUniform3fv(u.nightGlow, 1, glm::value_ptr(glow));
    unsigned texture = textures_.Get(item->texture);
    if (texture != boundTexture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, boundTexture = texture);
    }
    size_t count = std::min<size_t>(nearest.size(), kLightsPerDraw);
    std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(count), nearest.end(),
                      [](const Near& a, const Near& b) { return a.score > b.score; });
    glm::vec4 pos[kLightsPerDraw], col[kLightsPerDraw], dir[kLightsPerDraw];
    for (size_t i = 0; i < count; ++i) {
      const LightItem& l = *nearest[i].light;
      pos[i] = glm::vec4(l.position, l.range);
      col[i] = glm::vec4(Linear(l.color) * l.intensity, l.spotCos);
      dir[i] = glm::vec4(l.direction, 0);
    }
    glUniform1i(u.lightCount, static_cast<int>(count));
    if (count) {
      glUniform4fv(u.lightPos, static_cast<GLsizei>(count), glm::value_ptr(pos[0]));
      glUniform4fv(u.lightColor, static_cast<GLsizei>(count), glm::value_ptr(col[0]));
      glUniform4fv(u.lightDir, static_cast<GLsizei>(count), glm::value_ptr(dir[0]));
    }
    if (mayCull && culling == item->twoSided) {
      culling = !item->twoSided;
      culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (item->mesh != boundMesh) glBindVertexArray(Upload(boundMesh = item->mesh).vao);
    glDrawArrays(GL_TRIANGLES, s.first, s.count);
  }
  glFrontFace(GL_CCW);
  if (mayCull && !culling) glEnable(GL_CULL_FACE);
}

void SceneRenderer::SetFrame(const Shading& shading, const SceneLook& look, const CameraSetup& camera,
                             const glm::mat4& sunViewProj, bool shadows, bool perspective) {
  const Uniforms& u = shading.u;
  glm::mat4 viewProj = camera.projection * camera.view;
  glUseProgram(shading.program.id);
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(u.sunViewProj, 1, GL_FALSE, glm::value_ptr(sunViewProj));
  glUniform3fv(u.eye, 1, glm::value_ptr(camera.eye));
  glUniform3fv(u.sunDir, 1, glm::value_ptr(look.sunDirection));
  glm::vec3 sunColor = Linear(look.sunColor) * look.sunIntensity * (perspective ? 1.f : 0.8f);
  glUniform3fv(u.sunColor, 1, glm::value_ptr(sunColor));
  glm::vec3 sky = Linear(look.zenith) * 0.55f + glm::vec3(look.night ? 0.012f : 0.08f);
  glUniform3fv(u.skyAmbient, 1, glm::value_ptr(sky));
  glm::vec3 ground = Linear(look.groundAmbient);
  glUniform3fv(u.groundAmbient, 1, glm::value_ptr(ground));
  glm::vec3 fog = Linear(look.horizon);
  glUniform3fv(u.fogColor, 1, glm::value_ptr(fog));
  // Map cameras look down from high up: no fog between them and the streets.
  // As the exponent of exp2 over the squared distance.
  float density = perspective ? look.fogDensity : 0.f;
  glUniform1f(u.fogDensity, -density * density * 1.442695f);
  glUniform1i(u.shadows, shadows ? 1 : 0);
  glUniform1i(u.albedo, 0);
  glUniform1i(u.shadowMap, 1);
}

void SceneRenderer::Draw(const std::vector<DrawItem>& items, const std::vector<LightItem>& lights,
                         const SceneLook& look, const CameraSetup& camera, int x, int y, int width, int height,
                         bool perspective) {
  stats_ = {};
  if (ReleaseGone()) {
    for (MapPicture& m : maps_) m.Forget();
    cityShadow_.city = 0;
  }
  if (width <= 0 || height <= 0) return;
  if (!perspective && DrawMap(items, lights, look, camera, {x, y, width, height})) return;
  DrawView(items, lights, look, camera, {x, y, width, height}, perspective, Part::kAll);
}

// What a map's picture shows: the static city's batches in the look they are drawn in.
// 0 when the scene has no static city.
std::size_t SceneRenderer::CityOf(const std::vector<DrawItem>& items, const SceneLook& look,
                                  const CameraSetup& camera) {
  std::size_t h = 0;
  bool any = false;
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  auto mixFloat = [&mix](float f) { mix(std::hash<float>{}(f)); };
  for (const DrawItem& i : items) {
    if (!i.staticChunk) continue;
    any = true;
    mix(static_cast<std::size_t>(i.mesh) * 4099u + static_cast<std::size_t>(i.section));
  }
  if (!any) return 0;
  for (float f :
       {look.sunDirection.x, look.sunDirection.y, look.sunDirection.z, look.sunColor.r, look.sunColor.g,
        look.sunColor.b, look.sunIntensity, look.zenith.r, look.zenith.g, look.zenith.b, look.groundAmbient.r,
        look.groundAmbient.g, look.groundAmbient.b, camera.background.r, camera.background.g, camera.background.b})
    mixFloat(f);
  mix(look.night ? 1 : 2);
  return h | 1;
}

// An overhead map: the static city from a kept picture (drawn again when the view has
// left it), then what moves over it. False when there is no city to keep a picture of or
// the driver offers no framebuffer for it.
bool SceneRenderer::DrawMap(const std::vector<DrawItem>& items, const std::vector<LightItem>& lights,
                            const SceneLook& look, const CameraSetup& camera, const Rect& r) {
  std::size_t city = CityOf(items, look, camera);
  if (city == 0) return false;
  int held = -1;
  for (int i = 0; i < kMapPictures; ++i)
    if (maps_[i].Holds(camera, r.width, r.height, city)) held = i;
  if (held < 0) {
    // The picture not used last gives way, so two maps shown together keep one each.
    held = (lastMap_ + 1) % kMapPictures;
    MapPicture& picture = maps_[held];
    CameraSetup at = picture.Place(camera, r.width, r.height, city);
    if (!picture.BindTarget()) {
      picture.Forget();
      return false;
    }
    DrawView(items, lights, look, at, {0, 0, picture.size(), picture.size()}, false, Part::kCity);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  lastMap_ = held;
  ShowPicture(maps_[held], camera, r);
  DrawView(items, lights, look, camera, r, false, Part::kMoving);
  return true;
}

void SceneRenderer::ShowPicture(const MapPicture& picture, const CameraSetup& camera, const Rect& r) {
  glViewport(r.x, r.y, r.width, r.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, r.y, r.width, r.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(picture_.id);
  glm::mat4 toView = camera.projection * camera.view * glm::inverse(picture.viewProj());
  glUniformMatrix4fv(picture_.At("uPictureToView"), 1, GL_FALSE, glm::value_ptr(toView));
  glUniform1i(picture_.At("uPicture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture.texture());
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool SceneRenderer::InPart(bool staticChunk, Part part) {
  return part == Part::kAll || staticChunk == (part == Part::kCity);
}

void SceneRenderer::DrawView(const std::vector<DrawItem>& items, const std::vector<LightItem>& lights,
                             const SceneLook& look, const CameraSetup& camera, const Rect& r, bool perspective,
                             Part part) {
  const int x = r.x, y = r.y, width = r.width, height = r.height;
  glm::mat4 viewProj = camera.projection * camera.view;
  auto planes = FrustumPlanes(viewProj);
  std::vector<const DrawItem*> opaque, clear;
  for (const DrawItem& i : items) {
    if ((i.mapOnly && perspective) || !InPart(i.staticChunk, part)) continue;
    if (!InView(planes, i)) {
      ++stats_.culled;
      continue;
    }
    (i.transparent() ? clear : opaque).push_back(&i);
  }
  stats_.drawn = static_cast<int>(opaque.size() + clear.size());
  // Only lights that reach into the view compete for a draw's few places: a lamp behind
  // the camera would take the place of one whose pool shows.
  std::vector<LightItem> seen;
  for (const LightItem& l : lights) {
    // A kept picture of the city is lit by the city's own lamps alone, not by a car
    // passing when it was drawn.
    if (part == Part::kCity && !l.staticChunk) continue;
    bool reaches = true;
    for (auto& p : planes) reaches = reaches && glm::dot(glm::vec3(p), l.position) + p.w >= -l.range;
    if (reaches) seen.push_back(l);
  }

  glm::mat4 sunViewProj(1.f);
  bool shadows = perspective && !look.night;
  unsigned sunMap = shadows ? Shadows(items, look, camera, sunViewProj) : 0;

  glViewport(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  glm::vec3 bg = Linear(camera.background);
  glClearColor(std::pow(bg.r, 1 / 2.2f), std::pow(bg.g, 1 / 2.2f), std::pow(bg.b, 1 / 2.2f), 1);
  // The sky covers whatever a perspective view leaves, and what moves on a map is drawn
  // over its picture, so only their depth needs clearing.
  glClear(perspective || part == Part::kMoving ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  for (const Shading* shading : {&plain_, &lit_}) SetFrame(*shading, look, camera, sunViewProj, shadows, perspective);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, sunMap);
  glActiveTexture(GL_TEXTURE0);

  // Opaque first, near to far so the depth test spares the pixels hidden behind (a software
  // rasteriser then shades nothing there), and what lies on the ground after what stands on
  // it. The ground's layers lie one over another (the grass on the pavement, the lines on
  // the asphalt, the asphalt on the ground slab), so the upper ones come first and hide
  // the lower from the shading.
  auto nearness = [&](const DrawItem* i) { return std::max(0.f, glm::length(i->center - camera.eye) - i->radius); };
  auto top = [&](const DrawItem* i) { return catalog_.mesh(i->mesh).data.top; };
  std::sort(opaque.begin(), opaque.end(), [&](const DrawItem* a, const DrawItem* b) {
    if (a->ground != b->ground) return b->ground;
    if (a->ground && top(a) != top(b)) return top(a) > top(b);
    return nearness(a) < nearness(b);
  });
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  DrawItems(opaque, seen, look.night, camera.eye);
  if (perspective) DrawSky(look, camera);
  // See-through last, far to near, both faces, over what is behind them.
  std::sort(clear.begin(), clear.end(), [&](const DrawItem* a, const DrawItem* b) {
    return glm::length(a->center - camera.eye) > glm::length(b->center - camera.eye);
  });
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawItems(clear, seen, look.night, camera.eye);
  glDepthMask(GL_TRUE);

  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace trelvona
