#pragma once
// Draws the canvas widgets (CanvasLayout's list) into Dear ImGui's background draw list:
// images as their sprite's picture (SpriteAtlas, its texture from the TextureCache) tinted
// by the image colour, or as a
// coloured rectangle without a sprite or with one that has no picture; texts with their
// rich-text colours; and the look of the widgets the engine gives no pictures of their
// own (toggle box, slider track, input field text). Images showing a camera's render
// texture are left clear; the 3D view of that camera is already drawn there.
#include <set>
#include <string>
#include <vector>

#include "app/window/canvas_layout.h"

struct ImDrawList;
struct ImFont;

namespace trelvona {

class CanvasPointer;
class SpriteAtlas;
class Engine;
class TextureCache;
class Text;

class CanvasPainter {
 public:
  struct Frame {
    const Letterbox* box = nullptr;
    ImFont* font = nullptr;
    const std::set<std::string>* renderTextures = nullptr;
    Engine* engine = nullptr;
    const CanvasPointer* pointer = nullptr;
    bool caretOn = true;
    const SpriteAtlas* sprites = nullptr;
    ImFont* iconFont = nullptr;
    TextureCache* textures = nullptr;  // the sprites' textures, loaded as they are first drawn
  };
  static void Draw(ImDrawList& list, const std::vector<WidgetNode>& layout, const Frame& frame);
  // How tall `text` draws with `font` when wrapped at `width` (canvas units), for the
  // layout of texts that size themselves to their lines.
  static float TextHeight(ImFont* font, const Text& text, float width);
  // The texts a frame of this layout shows, in draw order: enabled labels with text that
  // are not faded out or scrolled out of view.
  static std::vector<std::string> ShownTexts(const std::vector<WidgetNode>& layout);
};

}  // namespace trelvona
