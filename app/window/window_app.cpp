#include "app/window/window_app.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "app/runtime/game_runtime.h"
#include "app/runtime/profile_alerts.h"
#include "app/runtime/script_runner.h"
#include "app/window/audio_mixer.h"
#include "app/window/audio_output.h"
#include "app/window/canvas_layout.h"
#include "app/window/canvas_painter.h"
#include "app/window/canvas_pointer.h"
#include "app/window/console.h"
#include "app/window/drive_controls.h"
#include "app/window/menu_navigator.h"
#include "app/window/overlay_ui.h"
#include "app/window/png_writer.h"
#include "app/window/scene_collector.h"
#include "app/window/scene_renderer.h"
#include "app/window/sound_bank.h"
#include "app/window/sprite_atlas.h"
#include "app/window/tamper_panel.h"
#include "app/window/window_mouse.h"
#include "platform/ads/local_ad_provider.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/image.h"

namespace trelvona {

namespace {

std::string Lower(const std::string& s) {
  std::string o;
  for (char c : s) o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

float Axis(SDL_GameController* c, SDL_GameControllerAxis a) {
  return static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.f;
}

// An opaque picture over the whole canvas (the menu's background) hides every camera's
// view, so the 3D scene under it is not drawn at all.
bool SceneHidden(const std::vector<WidgetNode>& layout, float canvasWidth) {
  for (auto& n : layout) {
    auto* img = n.object->GetComponent<Image>();
    if (!img || !img->enabled() || img->color.a < 1 || n.alpha < 1) continue;
    const CanvasRect& r = n.rect;
    if (r.x0 <= 0 && r.y0 <= 0 && r.x1 >= canvasWidth && r.y1 >= CanvasLayout::kHeight && n.clip.x0 <= 0 &&
        n.clip.y0 <= 0 && n.clip.x1 >= canvasWidth && n.clip.y1 >= CanvasLayout::kHeight)
      return true;
  }
  return false;
}

}  // namespace

struct WindowApp::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool sdl = false, imgui = false;
  ImFont* canvasFont = nullptr;
  TextMeasure textMeasure;  // texts that size themselves measure with canvasFont
  ImFont* iconFont = nullptr;
  SpriteAtlas sprites;
  std::vector<ImWchar> iconRanges;  // the atlas reads them when it is built
  SceneRenderer renderer;
  bool rendererReady = false;
  std::vector<SDL_GameController*> controllers;
  SDL_Sensor* accelerometer = nullptr;

  CanvasPointer pointer;
  DriveControls drive;
  MenuNavigator navigator;
  OverlayUi overlay;
  std::set<std::string> keysHeld, keysPressed, padPressed;
  struct Finger {
    int id;
    Vector2 position, previous;
    TouchPhase phase;
  };
  std::map<SDL_FingerID, Finger> fingers;
  int nextFinger = 0;

  void OpenController(int index) {
    if (!SDL_IsGameController(index)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(index)) controllers.push_back(c);
  }
  void CloseController(SDL_JoystickID id) {
    for (auto it = controllers.begin(); it != controllers.end(); ++it)
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
        SDL_GameControllerClose(*it);
        controllers.erase(it);
        return;
      }
  }
  DriveState PadState() const {
    DriveState s;
    for (SDL_GameController* c : controllers) {
      DriveState one;
      float x = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
      // A resting stick never quite reads zero.
      one.steer = std::fabs(x) < 0.15f ? 0.f : std::clamp((x - std::copysign(0.15f, x)) / 0.85f, -1.f, 1.f);
      one.gas = std::clamp(Axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.f, 1.f);
      one.brake = std::clamp(Axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.f, 1.f);
      if (one.gas < 0.05f) one.gas = 0;
      if (one.brake < 0.05f) one.brake = 0;
      one.handbrake = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A) ? 1.f : 0.f;
      one.nitrous = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B) ? 1.f : 0.f;
      s.Merge(one);
    }
    return s;
  }
};

WindowApp::WindowApp(WindowOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

WindowApp::~WindowApp() {
  Impl& m = *impl_;
  if (m.imgui) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  for (auto* c : m.controllers) SDL_GameControllerClose(c);
  if (m.accelerometer) SDL_SensorClose(m.accelerometer);
  SDL_Window* window = m.window;
  SDL_GLContext gl = m.gl;
  bool sdl = m.sdl;
  impl_.reset();  // the renderer's GL objects go while the context is still current
  if (gl) SDL_GL_DeleteContext(gl);
  if (window) SDL_DestroyWindow(window);
  if (sdl) SDL_Quit();
}

bool WindowApp::Open(std::string& error) {
  Impl& m = *impl_;
  // Fingers are handled as fingers; SDL's mouse copies of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start video: ") + SDL_GetError();
    return false;
  }
  m.sdl = true;
  // Controllers and the tilt sensor are extras: without them the keyboard and touch remain.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_InitSubSystem(SDL_INIT_SENSOR);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Multisampled where the display offers it and draws it in hardware: a software
  // rasteriser pays for every sample, so there the window is opened again without.
  auto open = [&](int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, std::max(0, samples));
    m.window = SDL_CreateWindow("Trelvona", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                                options_.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m.window) m.gl = SDL_GL_CreateContext(m.window);
    return m.window && m.gl;
  };
  auto close = [&] {
    if (m.gl) SDL_GL_DeleteContext(m.gl);
    if (m.window) SDL_DestroyWindow(m.window);
    m.gl = nullptr, m.window = nullptr;
  };
  const bool automatic = options_.multisample == WindowOptions::kAutomatic;
  const int asked = automatic ? 4 : options_.multisample;
  bool opened = asked > 0 && open(asked);
  if (opened && automatic) {
    SDL_GL_MakeCurrent(m.window, m.gl);
    std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos) {
      close();
      opened = false;
    }
  }
  if (!opened) {
    close();
    if (!open(0)) {
      error = m.window ? std::string("cannot get OpenGL 3.3: ") + SDL_GetError()
                       : std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
  }
  SDL_GL_MakeCurrent(m.window, m.gl);
  int samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  std::printf("trelvona: drawing with %s, %d samples a pixel\n",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), samples);
  SDL_GL_SetSwapInterval(options_.vsync ? 1 : 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  const char* regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  std::error_code ec;
  if (std::filesystem::exists(regular, ec) && std::filesystem::exists(bold, ec)) {
    // Latin-1 and Latin Extended-A: the lobby's Turkish lines ("Lobiye bağlanıldı.") and
    // player names need ğ, ı and ş.
    static const ImWchar kLatinRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0};
    io.Fonts->AddFontFromFileTTF(regular, 20, nullptr, kLatinRanges);
    // Canvas texts run from 20 to 120 units; one large atlas scales down cleanly.
    m.canvasFont = io.Fonts->AddFontFromFileTTF(bold, 64, nullptr, kLatinRanges);
  } else {
    m.canvasFont = io.Fonts->AddFontDefault();
  }
  m.textMeasure = [font = m.canvasFont](const Text& text, float width) {
    return CanvasPainter::TextHeight(font, text, width);
  };
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(m.window, m.gl);
  ImGui_ImplOpenGL3_Init("#version 330");
  m.imgui = true;

  for (int i = 0; i < SDL_NumJoysticks(); ++i) m.OpenController(i);
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      m.accelerometer = SDL_SensorOpen(i);
      break;
    }
  return true;
}

// The sprites' pictures and the icon font their glyphs come from; without either the
// images show their colours alone.
void WindowApp::LoadSprites(const std::string& contentDir) {
  Impl& m = *impl_;
  std::string error;
  if (!m.sprites.Load(contentDir + "/" + SpriteAtlas::kManifest, error)) {
    std::printf("trelvona: sprites without pictures (%s)\n", error.c_str());
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(SpriteAtlas::kIconFont, ec)) {
    std::printf("trelvona: sprites without glyphs (no %s)\n", SpriteAtlas::kIconFont);
    return;
  }
  for (unsigned short c : m.sprites.GlyphRanges()) m.iconRanges.push_back(static_cast<ImWchar>(c));
  if (m.iconRanges.size() < 3) return;
  ImFontConfig config;
  config.PixelSnapH = true;
  m.iconFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(SpriteAtlas::kIconFont, 96, &config, m.iconRanges.data());
}

// What one Run holds beside the window: the console and the panels drawn over the game,
// the sound, and the frame clock. Its frame is the steps of Frame(), in order.
struct WindowApp::Session {
  Session(WindowApp& owner, GameRuntime& game);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Frame();
  // The wall time of the frames after the exec lines, and the controls let go.
  void Finish();

  WindowApp& app;
  Impl& m;
  GameRuntime& runtime;
  Engine& engine;
  ScriptRunner runner;
  Console console;
  TamperPanel tamper;
  SoundBank bank;
  AudioMixer mixer;
  AudioOutput audio;
  LocalAdProvider* ads = nullptr;
  int status = 0;
  bool running = true;

 private:
  // The drawable in pixels and the window in its own units, read once a frame.
  struct Size {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    float px = 1.f;  // window units → pixels
  };
  // What the events of one frame are read against.
  struct EventFrame {
    const Size& size;
    const Letterbox& box;
    const std::vector<WidgetNode>& layout;
    WindowMouse& mouse;
    bool blocked, imguiMouse, imguiKeys, editing;
  };

  void AttachHooks();
  // Nothing on the canvas takes the pointer while an ad or the data-error panel covers it.
  bool OverlayUp() const { return (ads && ads->IsShowing()) || tamper.showing(); }
  Size Measure() const;
  double Seconds(Uint64 ticks) const { return static_cast<double>(ticks) / static_cast<double>(frequency_); }

  void ReadEvents(const Size& size, const Letterbox& box, const std::vector<WidgetNode>& layout, bool blocked);
  void HandleEvent(const SDL_Event& ev, const EventFrame& f);
  bool TakeConsoleKey(const SDL_Event& ev, bool editing);
  void LetGo();
  void OnMouse(const SDL_Event& ev, const EventFrame& f);
  void OnFinger(const SDL_Event& ev, const EventFrame& f);
  void OnKey(const SDL_Event& ev, const EventFrame& f);
  void OnPadButton(Uint8 button);
  void ApplyDriveControls(const std::vector<WidgetNode>& layout, bool blocked);
  void FeedTouches();
  void FeedTilt();
  void Tick();
  void RestFingers();
  bool ExecLinesDue() const { return !execDone_ && engine.activeScene() && !engine.loading(); }
  void RunExecLines();
  void Draw(const Size& size, const Letterbox& box);
  void DrawScreenCameras(const std::vector<Camera*>& cameras, const SceneLook& look, const Size& size);
  std::set<std::string> DrawTextureCameras(const std::vector<WidgetNode>& layout, const Letterbox& box,
                                           const SceneLook& look, const Size& size);
  void DrawCanvases(const std::vector<WidgetNode>& layout, const Size& size, const Letterbox& box,
                    const std::set<std::string>& renderTextures);
  void EndFrame(const Size& size, Uint64 frameStart);
  void WriteScreenshot(const Size& size);
  void HoldFrameRate(Uint64 frameStart) const;

  bool execDone_ = false, first_ = true;
  const Uint64 frequency_ = SDL_GetPerformanceFrequency();
  Uint64 last_ = SDL_GetPerformanceCounter(), statsStart_ = last_;
  std::vector<DrawItem> items_;
  std::vector<LightItem> lights_;
};

namespace {

// A viewport in GL's terms: from the bottom-left of the drawable.
struct GlRect {
  int x, y, w, h;
};

GlRect ToGl(Vector2 topLeft, Vector2 size, int drawableHeight) {
  return {static_cast<int>(std::lround(topLeft.x)),
          static_cast<int>(std::lround(static_cast<float>(drawableHeight) - topLeft.y - size.y)),
          static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y))};
}

// Every camera drawing to the screen draws into its viewport, lowest depth first, so a
// city's car camera (depth 1) shows over the fixed main camera; a camera wholly covered
// by a later one that clears the same screen is not drawn at all.
std::vector<Camera*> ScreenCameras(Engine& engine) {
  std::vector<Camera*> cameras;
  for (Camera* c : engine.FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && c->targetTexture.empty()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  auto fullScreen = [](const Camera* c) { return c->rectX <= 0 && c->rectY <= 0 && c->rectW >= 1 && c->rectH >= 1; };
  for (size_t i = cameras.size(); i-- > 1;)
    if (fullScreen(cameras[i])) {
      cameras.erase(cameras.begin(), cameras.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return cameras;
}

// The back buffer as rows from the top, the way a picture file stores them.
std::vector<std::uint8_t> ReadBackBuffer(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::vector<std::uint8_t> flipped(pixels.size());
  size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  return flipped;
}

}  // namespace

WindowApp::Session::Session(WindowApp& owner, GameRuntime& game)
    : app(owner),
      m(*owner.impl_),
      runtime(game),
      engine(game.engine()),
      runner(game),
      console(runner),
      mixer(bank),
      audio(mixer) {
  AttachHooks();
  engine.SetService<TamperPanel>(&tamper);
  std::string audioError;
  if (!audio.Open(audioError)) std::printf("trelvona: playing without sound (%s)\n", audioError.c_str());
  ads = engine.Service<LocalAdProvider>();
}

WindowApp::Session::~Session() {
  m.pointer.ReleaseAll();
  m.drive.ReleaseAll();
  engine.SetService<TamperPanel>(nullptr);
  runtime.hooks().screenRect = nullptr;
  runtime.hooks().click = nullptr;
  runtime.properties().erase("$screen.texts");
}

void WindowApp::Session::AttachHooks() {
  // Console lines can ask where a widget is drawn, in the pixels of a screenshot.
  runtime.hooks().screenRect = [this](GameObject* widget, float rect[4]) {
    Size size = Measure();
    Letterbox box(size.dw, size.dh);
    for (auto& n : CanvasLayout::Build(engine, m.textMeasure, box.canvasWidth())) {
      if (n.object != widget) continue;
      Vector2 topLeft = box.ToWindow({n.rect.x0, n.rect.y1}), bottomRight = box.ToWindow({n.rect.x1, n.rect.y0});
      rect[0] = topLeft.x, rect[1] = topLeft.y, rect[2] = bottomRight.x, rect[3] = bottomRight.y;
      return true;
    }
    return false;
  };
  app.LoadSprites(runtime.contentDir());
  // What the canvases show, as the screenshot tests ask for it.
  runtime.properties()["$screen.texts"] = {
      [this] {
        std::string all;
        Size size = Measure();
        Letterbox box(size.dw, size.dh);
        for (auto& t : CanvasPainter::ShownTexts(CanvasLayout::Build(engine, m.textMeasure, box.canvasWidth())))
          all += (all.empty() ? "" : "\n") + t;
        return Value::String(all);
      },
      nullptr};
  runtime.hooks().click = [this](float x, float y) -> std::string {
    if (OverlayUp()) return "";
    Size size = Measure();
    Letterbox box(size.dw, size.dh);
    auto layout = CanvasLayout::Build(engine, m.textMeasure, box.canvasWidth());
    WindowMouse mouse(engine, m.pointer, layout, box, size.dh);
    mouse.Button(0, true, {x, y});
    mouse.Button(0, false, {x, y});
    return "";
  };
}

WindowApp::Session::Size WindowApp::Session::Measure() const {
  Size s;
  SDL_GL_GetDrawableSize(m.window, &s.dw, &s.dh);
  SDL_GetWindowSize(m.window, &s.ww, &s.wh);
  s.px = s.ww > 0 ? static_cast<float>(s.dw) / static_cast<float>(s.ww) : 1.f;
  return s;
}

void WindowApp::Session::Frame() {
  Uint64 frameStart = SDL_GetPerformanceCounter();
  Size size = Measure();
  Letterbox box(size.dw, size.dh);
  auto layout = CanvasLayout::Build(engine, m.textMeasure, box.canvasWidth());
  tamper.Follow(engine.Service<ProfileAlerts>());
  bool blocked = OverlayUp();
  ReadEvents(size, box, layout, blocked);
  ApplyDriveControls(layout, blocked);
  FeedTouches();
  FeedTilt();
  Tick();
  if (ExecLinesDue()) {
    RunExecLines();
    return;  // the exec lines may have moved the game on; draw from a fresh frame
  }
  Draw(size, box);
  EndFrame(size, frameStart);
}

void WindowApp::Session::ReadEvents(const Size& size, const Letterbox& box, const std::vector<WidgetNode>& layout,
                                    bool blocked) {
  Input& input = engine.input();
  input.screenWidth = size.dw;
  input.screenHeight = size.dh;
  m.keysPressed.clear();
  m.padPressed.clear();
  WindowMouse mouse(engine, m.pointer, layout, box, size.dh);
  EventFrame f{size,
               box,
               layout,
               mouse,
               blocked,
               ImGui::GetIO().WantCaptureMouse,
               ImGui::GetIO().WantCaptureKeyboard,
               m.pointer.editing() != nullptr};
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) HandleEvent(ev, f);
}

void WindowApp::Session::HandleEvent(const SDL_Event& ev, const EventFrame& f) {
  if (TakeConsoleKey(ev, f.editing)) return;
  ImGui_ImplSDL2_ProcessEvent(&ev);
  switch (ev.type) {
    case SDL_QUIT: running = false; break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) LetGo();
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: OnMouse(ev, f); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: OnFinger(ev, f); break;
    case SDL_TEXTINPUT:
      if (f.editing && !console.open) m.pointer.TypeText(ev.text.text);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(ev, f); break;
    case SDL_CONTROLLERDEVICEADDED: m.OpenController(ev.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: m.CloseController(ev.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN: OnPadButton(ev.cbutton.button); break;
    default: break;
  }
}

// The backquote opens and closes the console, unless a field is being typed into; neither
// the key nor its character (which would start the first line) goes anywhere else.
bool WindowApp::Session::TakeConsoleKey(const SDL_Event& ev, bool editing) {
  if (editing) return false;
  if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_BACKQUOTE) {
    console.Toggle();
    return true;
  }
  return ev.type == SDL_TEXTINPUT && std::string(ev.text.text) == "`";
}

// Whatever the player held when the window lost the focus is let go.
void WindowApp::Session::LetGo() {
  m.pointer.ReleaseAll();
  m.drive.ReleaseAll();
  m.keysHeld.clear();
}

void WindowApp::Session::OnMouse(const SDL_Event& ev, const EventFrame& f) {
  float px = f.size.px;
  if (ev.type == SDL_MOUSEMOTION) {
    Vector2 at{static_cast<float>(ev.motion.x) * px, static_cast<float>(ev.motion.y) * px};
    if (f.blocked)
      engine.input().MoveMouse({at.x, static_cast<float>(f.size.dh) - at.y});
    else
      f.mouse.Motion(at);
  } else if (ev.type == SDL_MOUSEWHEEL) {
    if (f.blocked || f.imguiMouse) return;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    f.mouse.Wheel({static_cast<float>(mx) * px, static_cast<float>(my) * px}, static_cast<float>(ev.wheel.y));
  } else {
    bool down = ev.type == SDL_MOUSEBUTTONDOWN;
    int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
    Vector2 at{static_cast<float>(ev.button.x) * px, static_cast<float>(ev.button.y) * px};
    if (f.blocked || (down && f.imguiMouse)) return;
    f.mouse.Button(b, down, at);
  }
}

void WindowApp::Session::OnFinger(const SDL_Event& ev, const EventFrame& f) {
  Vector2 at{ev.tfinger.x * static_cast<float>(f.size.dw), ev.tfinger.y * static_cast<float>(f.size.dh)};
  Vector2 engineAt{at.x, static_cast<float>(f.size.dh) - at.y};
  if (ev.type == SDL_FINGERDOWN) {
    if (f.blocked) return;
    Impl::Finger finger{m.nextFinger++, engineAt, engineAt, TouchPhase::Began};
    m.fingers[ev.tfinger.fingerId] = finger;
    m.pointer.Down(engine, f.layout, finger.id, f.box.ToCanvas(at));
    return;
  }
  auto it = m.fingers.find(ev.tfinger.fingerId);
  if (it == m.fingers.end()) return;
  it->second.position = engineAt;
  if (ev.type == SDL_FINGERMOTION) {
    if (it->second.phase != TouchPhase::Began) it->second.phase = TouchPhase::Moved;
    m.pointer.Move(engine, f.layout, it->second.id, f.box.ToCanvas(at));
  } else {
    it->second.phase = TouchPhase::Ended;
    m.pointer.Up(engine, f.layout, it->second.id, f.box.ToCanvas(at));
  }
}

void WindowApp::Session::OnKey(const SDL_Event& ev, const EventFrame& f) {
  bool down = ev.type == SDL_KEYDOWN;
  std::string name = SDL_GetKeyName(ev.key.keysym.sym);
  if (f.editing && down && !console.open) {
    SDL_Keycode k = ev.key.keysym.sym;
    if (k == SDLK_BACKSPACE) m.pointer.Backspace();
    if (k == SDLK_RETURN || k == SDLK_KP_ENTER) m.pointer.Submit(engine, Lower(name));
    if (k == SDLK_ESCAPE) m.pointer.EndEdit(engine);
    return;
  }
  if (console.open || f.imguiKeys || f.blocked) {
    if (!down) m.keysHeld.erase(name);
    return;
  }
  engine.input().SetKey(Lower(name), down);
  if (down) {
    if (!ev.key.repeat) m.keysPressed.insert(name);
    m.keysHeld.insert(name);
  } else {
    m.keysHeld.erase(name);
  }
}

void WindowApp::Session::OnPadButton(Uint8 button) {
  // The controller's confirm button closes the data-error panel.
  if (tamper.showing() && button == SDL_CONTROLLER_BUTTON_A) {
    tamper.Close();
    return;
  }
  if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)))
    m.padPressed.insert(name);
}

void WindowApp::Session::ApplyDriveControls(const std::vector<WidgetNode>& layout, bool blocked) {
  if (blocked) {
    m.pointer.ReleaseAll();
    m.drive.ReleaseAll();
    return;
  }
  DriveState wish = DriveControls::FromKeys(m.keysHeld, m.keysPressed);
  wish.Merge(m.PadState());
  wish.Merge(DriveControls::FromPadButtons(m.padPressed));
  // Keys reach only the controls a finger could: none under a pause or level-end panel.
  m.drive.Apply(engine, wish, [&layout](GameObject* widget) { return CanvasPointer::Reaches(layout, widget); });
  m.navigator.Step(engine, m.pointer, layout, m.keysPressed, m.padPressed);
}

void WindowApp::Session::FeedTouches() {
  std::vector<Touch> touches;
  for (auto& [sdlId, f] : m.fingers) touches.push_back({f.id, f.position, f.position - f.previous, f.phase});
  engine.input().SetTouches(std::move(touches));
}

void WindowApp::Session::FeedTilt() {
  if (!m.accelerometer) return;
  float a[3] = {0, 0, 0};
  // SDL reports m/s² with gravity; the game reads multiples of g.
  if (SDL_SensorGetData(m.accelerometer, a, 3) == 0)
    engine.input().SetAcceleration(
        {a[0] / SDL_STANDARD_GRAVITY, a[1] / SDL_STANDARD_GRAVITY, a[2] / SDL_STANDARD_GRAVITY});
}

void WindowApp::Session::Tick() {
  Uint64 now = SDL_GetPerformanceCounter();
  float dt = first_ ? 1.f / 60.f : static_cast<float>(Seconds(now - last_));
  last_ = now;
  first_ = false;
  engine.Tick(dt);
  if (execDone_) app.stats_.tickSeconds += Seconds(SDL_GetPerformanceCounter() - now);
  if (engine.application().quitRequested) running = false;
  RestFingers();
  mixer.Sync(engine);
}

// Fingers lifted this frame leave the list; the others rest until they move.
void WindowApp::Session::RestFingers() {
  for (auto it = m.fingers.begin(); it != m.fingers.end();) {
    if (it->second.phase == TouchPhase::Ended) {
      it = m.fingers.erase(it);
    } else {
      it->second.phase = TouchPhase::Stationary;
      it->second.previous = it->second.position;
      ++it;
    }
  }
}

void WindowApp::Session::RunExecLines() {
  const WindowOptions& options = app.options_;
  for (auto& line : options.exec) {
    const Console::Entry* e = console.Submit(line);
    if (!e) continue;
    std::printf("> %s\n%s\n", e->line.c_str(), e->result.c_str());
    // Each result shows as soon as its line has run, for whoever watches a long list.
    std::fflush(stdout);
    if (!e->failed) continue;
    status = 1;
    app.stats_.execFailed = true;
    if (options.stopOnFailure) {
      running = false;
      return;
    }
  }
  execDone_ = true;
  // The lines ran their own frames; the next frame's time starts now.
  statsStart_ = last_ = SDL_GetPerformanceCounter();
}

void WindowApp::Session::Draw(const Size& size, const Letterbox& box) {
  auto layout = CanvasLayout::Build(engine, m.textMeasure, box.canvasWidth());
  glViewport(0, 0, size.dw, size.dh);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<Camera*> cameras = ScreenCameras(engine);
  const Camera* lookCamera = cameras.empty() ? nullptr : cameras.back();
  SceneLook look = SceneLook::For(engine, lookCamera ? lookCamera->backgroundColor : Color::Black(),
                                  lookCamera ? lookCamera->farClipPlane : 1000.f);
  if (SceneHidden(layout, box.canvasWidth())) cameras.clear();
  SceneCollector::Collect(engine, m.renderer.catalog(), look, items_, lights_);
  DrawScreenCameras(cameras, look, size);
  std::set<std::string> renderTextures = DrawTextureCameras(layout, box, look, size);
  glViewport(0, 0, size.dw, size.dh);
  DrawCanvases(layout, size, box, renderTextures);
}

void WindowApp::Session::DrawScreenCameras(const std::vector<Camera*>& cameras, const SceneLook& look,
                                           const Size& size) {
  for (Camera* c : cameras) {
    float vx = std::clamp(c->rectX, 0.f, 1.f), vy = std::clamp(c->rectY, 0.f, 1.f);
    float vw = std::clamp(c->rectW, 0.f, 1.f - vx), vh = std::clamp(c->rectH, 0.f, 1.f - vy);
    if (vw <= 0 || vh <= 0) continue;
    // The camera rect counts from the bottom-left of the window: the view fills a wide
    // phone's screen edge to edge, while the canvases keep to their 16:9 area.
    float fw = static_cast<float>(size.dw), fh = static_cast<float>(size.dh);
    Vector2 topLeft{vx * fw, (1 - vy - vh) * fh};
    Vector2 extent{vw * fw, vh * fh};
    GlRect r = ToGl(topLeft, extent, size.dh);
    m.renderer.Draw(items_, lights_, look, SceneCollector::Setup(*c, extent.x / std::max(1.f, extent.y)), r.x, r.y, r.w,
                    r.h, !c->orthographic);
  }
}

// Cameras drawing into a render texture show wherever an image names that texture.
std::set<std::string> WindowApp::Session::DrawTextureCameras(const std::vector<WidgetNode>& layout,
                                                             const Letterbox& box, const SceneLook& look,
                                                             const Size& size) {
  std::set<std::string> renderTextures;
  for (Camera* c : engine.FindObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled() || c->targetTexture.empty()) continue;
    renderTextures.insert(c->targetTexture);
    for (auto& n : layout) {
      auto* img = n.object->GetComponent<Image>();
      if (!img || !img->enabled() || img->sprite != c->targetTexture || n.alpha <= 0) continue;
      Vector2 a = box.ToWindow({n.rect.x0, n.rect.y1}), b = box.ToWindow({n.rect.x1, n.rect.y0});
      GlRect r = ToGl(a, {b.x - a.x, b.y - a.y}, size.dh);
      m.renderer.Draw(items_, lights_, c->orthographic ? look.ForMap() : look,
                      SceneCollector::Setup(*c, (b.x - a.x) / std::max(1.f, b.y - a.y)), r.x, r.y, r.w, r.h,
                      !c->orthographic);
    }
  }
  return renderTextures;
}

// The canvases, then the ad, the unsaved-progress banner, the data-error panel and the console over them.
void WindowApp::Session::DrawCanvases(const std::vector<WidgetNode>& layout, const Size& size, const Letterbox& box,
                                      const std::set<std::string>& renderTextures) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // ImGui works in window units; the layout was placed in pixels.
  Letterbox uiBox(size.ww, size.wh);
  const Letterbox& drawBox = size.px == 1.f ? box : uiBox;
  CanvasPainter::Frame frame;
  frame.box = &drawBox;
  frame.font = m.canvasFont;
  frame.renderTextures = &renderTextures;
  frame.engine = &engine;
  frame.pointer = &m.pointer;
  frame.caretOn = (SDL_GetTicks() / 500) % 2 == 0;
  frame.sprites = &m.sprites;
  frame.iconFont = m.iconFont;
  CanvasPainter::Draw(*ImGui::GetBackgroundDrawList(), layout, frame);
  m.navigator.DrawFocus(*ImGui::GetBackgroundDrawList(), drawBox, layout);
  OverlayUi::DrawAd(ads, drawBox);
  OverlayUi::DrawUnsaved(engine.Service<ProfileAlerts>(), drawBox);
  OverlayUi::DrawTamper(tamper, drawBox);
  std::string entered;
  if (m.overlay.DrawConsole(console, drawBox, entered)) {
    if (const Console::Entry* e = console.Submit(entered))
      std::printf("> %s\n%s\n", e->line.c_str(), e->result.c_str());
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void WindowApp::Session::EndFrame(const Size& size, Uint64 frameStart) {
  WindowStats& stats = app.stats_;
  if (execDone_) ++stats.frames;
  bool lastFrame = app.options_.frames > 0 && stats.frames >= app.options_.frames;
  if (lastFrame && !app.options_.screenshot.empty()) WriteScreenshot(size);
  SDL_GL_SwapWindow(m.window);
  if (execDone_) stats.frameMs.push_back(Seconds(SDL_GetPerformanceCounter() - frameStart) * 1000.0);
  if (lastFrame) running = false;
  HoldFrameRate(frameStart);
}

void WindowApp::Session::WriteScreenshot(const Size& size) {
  const std::string& file = app.options_.screenshot;
  if (PngWriter::Write(file, size.dw, size.dh, ReadBackBuffer(size.dw, size.dh))) return;
  std::fprintf(stderr, "trelvona: cannot write the screenshot %s\n", file.c_str());
  status = 1;
}

// The game's target frame rate caps the window's; the last millisecond is waited out
// without sleeping, as a sleep can overshoot it.
void WindowApp::Session::HoldFrameRate(Uint64 frameStart) const {
  int fps = engine.application().targetFrameRate;
  if (fps <= 0) return;
  double budget = 1.0 / fps;
  for (;;) {
    double spent = Seconds(SDL_GetPerformanceCounter() - frameStart);
    if (spent >= budget) break;
    if (budget - spent > 0.002) SDL_Delay(static_cast<Uint32>((budget - spent - 0.001) * 1000));
  }
}

void WindowApp::Session::Finish() { app.stats_.seconds = Seconds(SDL_GetPerformanceCounter() - statsStart_); }

// The renderer's shaders and meshes load once, on the first Run.
bool WindowApp::StartRenderer(const std::string& contentDir) {
  Impl& m = *impl_;
  if (m.rendererReady) return true;
  std::string error;
  if (!m.renderer.Init(contentDir, error)) {
    std::fprintf(stderr, "trelvona: %s\n", error.c_str());
    return false;
  }
  m.rendererReady = true;
  return true;
}

int WindowApp::Run(GameRuntime& runtime) {
  Session session(*this, runtime);
  runtime.engine().LoadScene(0);
  if (!StartRenderer(runtime.contentDir())) return 1;
  while (session.running) session.Frame();
  session.Finish();
  return session.status;
}

}  // namespace trelvona
