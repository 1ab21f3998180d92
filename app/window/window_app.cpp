#include "app/window/window_app.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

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
bool SceneHidden(const std::vector<WidgetNode>& layout) {
  for (auto& n : layout) {
    auto* img = n.object->GetComponent<Image>();
    if (!img || !img->enabled() || img->color.a < 1 || n.alpha < 1) continue;
    const CanvasRect& r = n.rect;
    if (r.x0 <= 0 && r.y0 <= 0 && r.x1 >= CanvasLayout::kWidth && r.y1 >= CanvasLayout::kHeight &&
        n.clip.x0 <= 0 && n.clip.y0 <= 0 && n.clip.x1 >= CanvasLayout::kWidth && n.clip.y1 >= CanvasLayout::kHeight)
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
  bool opened = options_.multisample > 0 && open(options_.multisample);
  if (opened) {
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
  std::printf("trelvona: drawing with %s, %d samples a pixel\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              samples);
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

int WindowApp::Run(GameRuntime& runtime) {
  Impl& m = *impl_;
  Engine& engine = runtime.engine();
  // Console lines can ask where a widget is drawn, in the pixels of a screenshot.
  runtime.hooks().screenRect = [&engine, &m](GameObject* widget, float rect[4]) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m.window, &dw, &dh);
    Letterbox box(dw, dh);
    for (auto& n : CanvasLayout::Build(engine, m.textMeasure)) {
      if (n.object != widget) continue;
      Vector2 topLeft = box.ToWindow({n.rect.x0, n.rect.y1}), bottomRight = box.ToWindow({n.rect.x1, n.rect.y0});
      rect[0] = topLeft.x, rect[1] = topLeft.y, rect[2] = bottomRight.x, rect[3] = bottomRight.y;
      return true;
    }
    return false;
  };
  LoadSprites(runtime.contentDir());
  // What the canvases show, as the screenshot tests ask for it.
  runtime.properties()["$screen.texts"] = {[&engine, &m] {
    std::string all;
    for (auto& t : CanvasPainter::ShownTexts(CanvasLayout::Build(engine, m.textMeasure))) all += (all.empty() ? "" : "\n") + t;
    return Value::String(all);
  }, nullptr};
  ScriptRunner runner(runtime);
  Console console(runner);
  TamperPanel tamper;
  engine.SetService<TamperPanel>(&tamper);
  SoundBank bank;
  AudioMixer mixer(bank);
  AudioOutput audio(mixer);
  std::string audioError;
  if (!audio.Open(audioError)) std::printf("trelvona: playing without sound (%s)\n", audioError.c_str());
  auto* ads = engine.Service<LocalAdProvider>();
  // Nothing on the canvas takes the pointer while an ad or the data-error panel covers it.
  auto overlayUp = [&] { return (ads && ads->IsShowing()) || tamper.showing(); };
  runtime.hooks().click = [&engine, &m, &overlayUp](float x, float y) -> std::string {
    if (overlayUp()) return "";
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m.window, &dw, &dh);
    Letterbox box(dw, dh);
    auto layout = CanvasLayout::Build(engine, m.textMeasure);
    WindowMouse mouse(engine, m.pointer, layout, box, dh);
    mouse.Button(0, true, {x, y});
    mouse.Button(0, false, {x, y});
    return "";
  };

  engine.LoadScene(0);
  int status = 0;
  bool execDone = false;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter(), statsStart = last;
  bool first = true, running = true;
  std::vector<DrawItem> items;
  std::vector<LightItem> lights;
  std::string initError;
  if (!m.rendererReady) {
    if (!m.renderer.Init(runtime.contentDir(), initError)) {
      std::fprintf(stderr, "trelvona: %s\n", initError.c_str());
      return 1;
    }
    m.rendererReady = true;
  }

  while (running) {
    Uint64 frameStart = SDL_GetPerformanceCounter();
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m.window, &dw, &dh);
    SDL_GetWindowSize(m.window, &ww, &wh);
    float px = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;  // window units → pixels
    Letterbox box(dw, dh);
    auto layout = CanvasLayout::Build(engine, m.textMeasure);
    tamper.Follow(engine.Service<ProfileAlerts>());
    bool blocked = overlayUp();
    Input& input = engine.input();
    input.screenWidth = dw;
    input.screenHeight = dh;
    m.keysPressed.clear();
    m.padPressed.clear();
    bool imguiMouse = ImGui::GetIO().WantCaptureMouse, imguiKeys = ImGui::GetIO().WantCaptureKeyboard;
    bool editing = m.pointer.editing() != nullptr;
    WindowMouse mouse(engine, m.pointer, layout, box, dh);

    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      bool swallow = false;
      if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_BACKQUOTE && !editing) {
        console.Toggle();
        swallow = true;
      }
      // The backquote that opened the console is not part of the first line.
      if (ev.type == SDL_TEXTINPUT && std::string(ev.text.text) == "`" && !editing) swallow = true;
      if (!swallow) ImGui_ImplSDL2_ProcessEvent(&ev);
      if (swallow) continue;
      switch (ev.type) {
        case SDL_QUIT: running = false; break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            m.pointer.ReleaseAll();
            m.drive.ReleaseAll();
            m.keysHeld.clear();
          }
          break;
        case SDL_MOUSEMOTION: {
          Vector2 at{static_cast<float>(ev.motion.x) * px, static_cast<float>(ev.motion.y) * px};
          if (blocked) input.MoveMouse({at.x, static_cast<float>(dh) - at.y});
          else mouse.Motion(at);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
          Vector2 at{static_cast<float>(ev.button.x) * px, static_cast<float>(ev.button.y) * px};
          if (blocked || (down && imguiMouse)) break;
          mouse.Button(b, down, at);
          break;
        }
        case SDL_MOUSEWHEEL: {
          if (blocked || imguiMouse) break;
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          mouse.Wheel({static_cast<float>(mx) * px, static_cast<float>(my) * px}, static_cast<float>(ev.wheel.y));
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          Vector2 at{ev.tfinger.x * static_cast<float>(dw), ev.tfinger.y * static_cast<float>(dh)};
          Vector2 engineAt{at.x, static_cast<float>(dh) - at.y};
          if (ev.type == SDL_FINGERDOWN) {
            if (blocked) break;
            Impl::Finger f{m.nextFinger++, engineAt, engineAt, TouchPhase::Began};
            m.fingers[ev.tfinger.fingerId] = f;
            m.pointer.Down(engine, layout, f.id, box.ToCanvas(at));
            break;
          }
          auto it = m.fingers.find(ev.tfinger.fingerId);
          if (it == m.fingers.end()) break;
          it->second.position = engineAt;
          if (ev.type == SDL_FINGERMOTION) {
            if (it->second.phase != TouchPhase::Began) it->second.phase = TouchPhase::Moved;
            m.pointer.Move(engine, layout, it->second.id, box.ToCanvas(at));
          } else {
            it->second.phase = TouchPhase::Ended;
            m.pointer.Up(engine, layout, it->second.id, box.ToCanvas(at));
          }
          break;
        }
        case SDL_TEXTINPUT:
          if (editing && !console.open) m.pointer.TypeText(ev.text.text);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          bool down = ev.type == SDL_KEYDOWN;
          std::string name = SDL_GetKeyName(ev.key.keysym.sym);
          if (editing && down && !console.open) {
            SDL_Keycode k = ev.key.keysym.sym;
            if (k == SDLK_BACKSPACE) m.pointer.Backspace();
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) m.pointer.Submit(engine, Lower(name));
            if (k == SDLK_ESCAPE) m.pointer.EndEdit(engine);
            break;
          }
          if (console.open || imguiKeys || blocked) {
            if (!down) m.keysHeld.erase(name);
            break;
          }
          input.SetKey(Lower(name), down);
          if (down) {
            if (!ev.key.repeat) m.keysPressed.insert(name);
            m.keysHeld.insert(name);
          } else {
            m.keysHeld.erase(name);
          }
          break;
        }
        case SDL_CONTROLLERDEVICEADDED: m.OpenController(ev.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: m.CloseController(ev.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
          // The controller's confirm button closes the data-error panel.
          if (tamper.showing() && ev.cbutton.button == SDL_CONTROLLER_BUTTON_A) {
            tamper.Close();
            break;
          }
          if (const char* button = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(ev.cbutton.button)))
            m.padPressed.insert(button);
          break;
        default: break;
      }
    }
    if (blocked) {
      m.pointer.ReleaseAll();
      m.drive.ReleaseAll();
    } else {
      DriveState wish = DriveControls::FromKeys(m.keysHeld, m.keysPressed);
      wish.Merge(m.PadState());
      wish.Merge(DriveControls::FromPadButtons(m.padPressed));
      // Keys reach only the controls a finger could: none under a pause or level-end panel.
      m.drive.Apply(engine, wish, [&layout](GameObject* widget) { return CanvasPointer::Reaches(layout, widget); });
    }
    std::vector<Touch> touches;
    for (auto& [sdlId, f] : m.fingers)
      touches.push_back({f.id, f.position, f.position - f.previous, f.phase});
    input.SetTouches(std::move(touches));
    if (m.accelerometer) {
      float a[3] = {0, 0, 0};
      // SDL reports m/s² with gravity; the game reads multiples of g.
      if (SDL_SensorGetData(m.accelerometer, a, 3) == 0)
        input.SetAcceleration({a[0] / SDL_STANDARD_GRAVITY, a[1] / SDL_STANDARD_GRAVITY, a[2] / SDL_STANDARD_GRAVITY});
    }

    Uint64 now = SDL_GetPerformanceCounter();
    float dt = first ? 1.f / 60.f : static_cast<float>(static_cast<double>(now - last) / static_cast<double>(frequency));
    last = now;
    first = false;
    engine.Tick(dt);
    Uint64 afterTick = SDL_GetPerformanceCounter();
    if (execDone) stats_.tickSeconds += static_cast<double>(afterTick - now) / static_cast<double>(frequency);
    if (engine.application().quitRequested) running = false;
    // Fingers lifted this frame leave the list; the others rest until they move.
    for (auto it = m.fingers.begin(); it != m.fingers.end();) {
      if (it->second.phase == TouchPhase::Ended) {
        it = m.fingers.erase(it);
      } else {
        it->second.phase = TouchPhase::Stationary;
        it->second.previous = it->second.position;
        ++it;
      }
    }
    mixer.Sync(engine);

    if (!execDone && engine.activeScene() && !engine.loading()) {
      for (auto& line : options_.exec) {
        const Console::Entry* e = console.Submit(line);
        if (!e) continue;
        std::printf("> %s\n%s\n", e->line.c_str(), e->result.c_str());
        // Each result shows as soon as its line has run, for whoever watches a long list.
        std::fflush(stdout);
        if (e->failed) {
          status = 1;
          stats_.execFailed = true;
          if (options_.stopOnFailure) break;
        }
      }
      if (stats_.execFailed && options_.stopOnFailure) break;
      execDone = true;
      // The lines ran their own frames; the next frame's time starts now.
      statsStart = last = SDL_GetPerformanceCounter();
      continue;  // the exec lines may have moved the game on; draw from a fresh frame
    }

    // ---- drawing ------------------------------------------------------------------
    layout = CanvasLayout::Build(engine, m.textMeasure);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto toGl = [&](Vector2 topLeft, Vector2 size, int out[4]) {
      out[0] = static_cast<int>(std::lround(topLeft.x));
      out[1] = static_cast<int>(std::lround(static_cast<float>(dh) - topLeft.y - size.y));
      out[2] = static_cast<int>(std::lround(size.x));
      out[3] = static_cast<int>(std::lround(size.y));
    };
    // Every camera drawing to the screen draws into its viewport, lowest depth first, so a
    // city's car camera (depth 1) shows over the fixed main camera; a camera wholly
    // covered by a later one that clears the same screen is not drawn at all.
    std::vector<Camera*> screenCameras;
    for (Camera* c : engine.FindObjectsOfType<Camera>())
      if (c->isActiveAndEnabled() && c->targetTexture.empty()) screenCameras.push_back(c);
    std::stable_sort(screenCameras.begin(), screenCameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    auto fullScreen = [](const Camera* c) { return c->rectX <= 0 && c->rectY <= 0 && c->rectW >= 1 && c->rectH >= 1; };
    for (size_t i = screenCameras.size(); i-- > 1;)
      if (fullScreen(screenCameras[i])) {
        screenCameras.erase(screenCameras.begin(), screenCameras.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    const Camera* lookCamera = screenCameras.empty() ? nullptr : screenCameras.back();
    SceneLook look = SceneLook::For(engine, lookCamera ? lookCamera->backgroundColor : Color::Black(),
                                    lookCamera ? lookCamera->farClipPlane : 1000.f);
    if (SceneHidden(layout)) screenCameras.clear();
    SceneCollector::Collect(engine, m.renderer.catalog(), look, items, lights);
    for (Camera* c : screenCameras) {
      float vx = std::clamp(c->rectX, 0.f, 1.f), vy = std::clamp(c->rectY, 0.f, 1.f);
      float vw = std::clamp(c->rectW, 0.f, 1.f - vx), vh = std::clamp(c->rectH, 0.f, 1.f - vy);
      if (vw <= 0 || vh <= 0) continue;
      // The camera rect counts from the bottom-left of the window: the view fills a wide
      // phone's screen edge to edge, while the canvases keep to their 16:9 area.
      float fw = static_cast<float>(dw), fh = static_cast<float>(dh);
      Vector2 topLeft{vx * fw, (1 - vy - vh) * fh};
      Vector2 size{vw * fw, vh * fh};
      int r[4];
      toGl(topLeft, size, r);
      m.renderer.Draw(items, lights, look, SceneCollector::Setup(*c, size.x / std::max(1.f, size.y)), r[0], r[1], r[2],
                      r[3], !c->orthographic);
    }
    // Cameras drawing into a render texture show wherever an image names that texture.
    std::set<std::string> renderTextures;
    for (Camera* c : engine.FindObjectsOfType<Camera>()) {
      if (!c->isActiveAndEnabled() || c->targetTexture.empty()) continue;
      renderTextures.insert(c->targetTexture);
      for (auto& n : layout) {
        auto* img = n.object->GetComponent<Image>();
        if (!img || !img->enabled() || img->sprite != c->targetTexture || n.alpha <= 0) continue;
        Vector2 a = box.ToWindow({n.rect.x0, n.rect.y1}), b = box.ToWindow({n.rect.x1, n.rect.y0});
        int r[4];
        toGl(a, {b.x - a.x, b.y - a.y}, r);
        m.renderer.Draw(items, lights, look, SceneCollector::Setup(*c, (b.x - a.x) / std::max(1.f, b.y - a.y)), r[0],
                        r[1], r[2], r[3], !c->orthographic);
      }
    }
    glViewport(0, 0, dw, dh);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    CanvasPainter::Frame frame;
    frame.box = &box;
    frame.font = m.canvasFont;
    frame.renderTextures = &renderTextures;
    frame.engine = &engine;
    frame.pointer = &m.pointer;
    frame.caretOn = (SDL_GetTicks() / 500) % 2 == 0;
    frame.sprites = &m.sprites;
    frame.iconFont = m.iconFont;
    // ImGui works in window units; the layout was placed in pixels.
    Letterbox uiBox(ww, wh);
    Letterbox& drawBox = px == 1.f ? box : uiBox;
    frame.box = &drawBox;
    CanvasPainter::Draw(*ImGui::GetBackgroundDrawList(), layout, frame);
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

    if (execDone) ++stats_.frames;
    bool lastFrame = options_.frames > 0 && stats_.frames >= options_.frames;
    if (lastFrame && !options_.screenshot.empty()) {
      std::vector<std::uint8_t> pixels(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 3);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, dw, dh, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
      std::vector<std::uint8_t> flipped(pixels.size());
      size_t row = static_cast<size_t>(dw) * 3;
      for (int y = 0; y < dh; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(dh - 1 - y)), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
      if (!PngWriter::Write(options_.screenshot, dw, dh, flipped)) {
        std::fprintf(stderr, "trelvona: cannot write the screenshot %s\n", options_.screenshot.c_str());
        status = 1;
      }
    }
    SDL_GL_SwapWindow(m.window);
    if (execDone)
      stats_.frameMs.push_back(static_cast<double>(SDL_GetPerformanceCounter() - frameStart) * 1000.0 /
                               static_cast<double>(frequency));
    if (lastFrame) running = false;

    int fps = engine.application().targetFrameRate;
    if (fps > 0) {
      double budget = 1.0 / fps;
      for (;;) {
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / static_cast<double>(frequency);
        if (spent >= budget) break;
        if (budget - spent > 0.002) SDL_Delay(static_cast<Uint32>((budget - spent - 0.001) * 1000));
      }
    }
  }
  stats_.seconds = static_cast<double>(SDL_GetPerformanceCounter() - statsStart) / static_cast<double>(frequency);
  m.pointer.ReleaseAll();
  m.drive.ReleaseAll();
  engine.SetService<TamperPanel>(nullptr);
  runtime.hooks().screenRect = nullptr;
  runtime.hooks().click = nullptr;
  runtime.properties().erase("$screen.texts");
  return status;
}

}  // namespace trelvona
