#include "app/window/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/engine/static_chunk.h"

namespace trelvona {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormal * aNormal;
  gl_Position = uViewProj * w;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform vec3 uEye;
out vec4 frag;
const vec3 kSun = normalize(vec3(0.35, 0.9, -0.25));
void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  // Shapes are lit on whichever side faces the eye.
  if (dot(n, v) < 0.0) n = -n;
  float diffuse = max(dot(n, kSun), 0.0);
  float specular = uGloss * pow(max(dot(n, normalize(kSun + v)), 0.0), 8.0 + 120.0 * uGloss);
  vec3 lit = uColor.rgb * (0.38 + 0.7 * diffuse) + vec3(0.5 * specular) + uEmission;
  frag = vec4(lit, uColor.a);
}
)";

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

}  // namespace

namespace {

SceneRenderer::Mesh Upload(const std::vector<float>& data) {
  SceneRenderer::Mesh m;
  m.vertices = static_cast<int>(data.size() / MeshBuilder::kFloatsPerVertex);
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  const GLsizei stride = MeshBuilder::kFloatsPerVertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  return m;
}

void Release(SceneRenderer::Mesh& m) {
  glDeleteBuffers(1, &m.vbo);
  glDeleteVertexArrays(1, &m.vao);
}

}  // namespace

const SceneRenderer::Mesh& SceneRenderer::BatchMesh(const ChunkBatch& batch) {
  batchLastDrawn_[batch.id] = frame_;
  auto it = batches_.find(batch.id);
  if (it != batches_.end()) return it->second;
  return batches_[batch.id] = Upload(batch.vertices);
}

// A chunk that was not drawn for a while belongs to a scene that is gone.
void SceneRenderer::DropStaleBatches() {
  constexpr unsigned kStaleFrames = 120;
  for (auto it = batches_.begin(); it != batches_.end();) {
    if (frame_ - batchLastDrawn_[it->first] > kStaleFrames) {
      Release(it->second);
      batchLastDrawn_.erase(it->first);
      it = batches_.erase(it);
    } else {
      ++it;
    }
  }
}

SceneRenderer::~SceneRenderer() {
  for (auto& [id, m] : batches_) Release(m);
  for (auto& [shape, m] : meshes_) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteVertexArrays(1, &m.vao);
  }
  if (program_) glDeleteProgram(program_);
}

bool SceneRenderer::Init(std::string& error) {
  unsigned vs = Compile(GL_VERTEX_SHADER, kVertex, error);
  if (!vs) return false;
  unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragment, error);
  if (!fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "the scene shader does not link";
    return false;
  }
  uModel_ = glGetUniformLocation(program_, "uModel");
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uNormal_ = glGetUniformLocation(program_, "uNormal");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uEmission_ = glGetUniformLocation(program_, "uEmission");
  uGloss_ = glGetUniformLocation(program_, "uGloss");
  uEye_ = glGetUniformLocation(program_, "uEye");
  for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Plane, MeshShape::Wheel}) {
    meshes_[shape] = Upload(MeshBuilder::Build(shape));
  }
  glBindVertexArray(0);
  return true;
}

void SceneRenderer::Draw(const std::vector<DrawItem>& items, const CameraSetup& camera, int x, int y, int width,
                         int height) {
  if (width <= 0 || height <= 0) return;
  ++frame_;
  glViewport(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  const Color& bg = camera.background;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  Mat4 viewProj = camera.projection * camera.view;
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m);
  glUniform3f(uEye_, camera.eye.x, camera.eye.y, camera.eye.z);
  // Opaque shapes first, then see-through ones, so those blend over what is behind.
  std::vector<const DrawItem*> order;
  order.reserve(items.size());
  for (auto& i : items) order.push_back(&i);
  std::stable_partition(order.begin(), order.end(), [](const DrawItem* i) { return i->color.a >= 0.999f; });
  for (const DrawItem* item : order) {
    const Mesh& m = item->batch ? BatchMesh(*item->batch) : meshes_[item->shape];
    float normal[9];
    item->model.NormalMatrix(normal);
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, item->model.m);
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, normal);
    glUniform4f(uColor_, item->color.r, item->color.g, item->color.b, item->color.a);
    glUniform3f(uEmission_, item->emission.r, item->emission.g, item->emission.b);
    glUniform1f(uGloss_, item->gloss);
    glBindVertexArray(m.vao);
    glDrawArrays(GL_TRIANGLES, 0, m.vertices);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  DropStaleBatches();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace trelvona
