/*
 * Draws the widget list from the canvas layout through ImGui and measures text by the same
 * wrapping rules. Draw goes through the nodes in list order, clips each to its visible area and
 * picks a drawing for each enabled component by its type. Text is split into coloured runs by
 * RichText, broken into rows by WrapRows and placed by DrawText. TextHeight shares WrapRows, so
 * the height measured for a text follows the rows it is drawn in.
 */
#include "app/window/canvas_painter.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>

#include "app/window/canvas_pointer.h"
#include "app/window/rich_text.h"
#include "app/window/sprite_atlas.h"
#include "app/window/texture_cache.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/selectable.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"
#include "platform/engine/ui/toggle.h"

namespace trelvona {

namespace {

// The widget's alpha multiplies the colour's own. Clamping comes after that, so colours outside
// 0..1 can't spill into other channels when packed.
ImU32 Col(const Color& c, float alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f),
                                               std::clamp(c.b, 0.f, 1.f), std::clamp(c.a * alpha, 0.f, 1.f)));
}

struct Px {
  ImVec2 min, max;
};
// The y axis flips between the two spaces, so the rectangle's upper edge y1 gives the window
// minimum.
Px ToWindow(const Letterbox& box, const CanvasRect& r) {
  Vector2 a = box.ToWindow({r.x0, r.y1}), b = box.ToWindow({r.x1, r.y0});
  return {{a.x, a.y}, {b.x, b.y}};
}

// std::tolower is undefined for negative values, hence the cast through unsigned char for bytes
// above 127.
std::string Lower(const std::string& s) {
  std::string o;
  for (char c : s) o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

struct Word {
  std::string text;
  Color color;
  float width = 0;
  bool lineBreak = false;  // starts a new line
};

// The runs broken into rows of words, wrapping at `maxWidth` (in the units of `size`).
std::vector<std::vector<Word>> WrapRows(ImFont* font, const std::vector<std::vector<TextRun>>& lines, float size,
                                        float maxWidth) {
  std::vector<std::vector<Word>> rows;
  for (auto& line : lines) {
    // Every source line opens a row even when it has no runs, so blank lines keep their height.
    rows.emplace_back();
    float x = 0;
    for (auto& run : line) {
      size_t i = 0;
      while (i < run.text.size()) {
        size_t j = run.text.find(' ', i);
        // A word keeps the space after it, so "ab cd" becomes "ab " and "cd", and the widths in a
        // row simply add up.
        j = j == std::string::npos ? run.text.size() : j + 1;
        Word w{run.text.substr(i, j - i), run.color, 0, false};
        w.width = font->CalcTextSizeA(size, FLT_MAX, 0, w.text.c_str()).x;
        // A word wraps only if something already stands in the row, so one wider than the row
        // overflows instead of leaving an empty row before it. The half unit absorbs rounding, and
        // a lone space may hang over the edge rather than start a row.
        if (x > 0 && x + w.width > maxWidth + 0.5f && w.text != " ") {
          rows.emplace_back();
          x = 0;
        }
        rows.back().push_back(w);
        x += w.width;
        i = j;
      }
    }
  }
  return rows;
}

// Lays the runs out word by word, wrapping at the rect's width, and draws each line at
// the text's alignment.
void DrawText(ImDrawList& list, ImFont* font, const Px& px, const std::vector<std::vector<TextRun>>& lines, float size,
              const std::string& alignment, float alpha) {
  std::string al = Lower(alignment);
  float maxWidth = std::max(1.f, px.max.x - px.min.x);
  std::vector<std::vector<Word>> rows = WrapRows(font, lines, size, maxWidth);
  float lineHeight = size * CanvasLayout::kLineSpacing;
  float total = lineHeight * static_cast<float>(rows.size());
  float top;
  // Alignment is matched by parts of its name, so "UpperLeft" sets both top and left. A name with
  // none of the known parts is centred both ways.
  if (al.find("upper") != std::string::npos || al.find("top") != std::string::npos)
    top = px.min.y;
  else if (al.find("lower") != std::string::npos || al.find("bottom") != std::string::npos)
    top = px.max.y - total;
  else
    top = (px.min.y + px.max.y - total) * 0.5f;
  for (size_t r = 0; r < rows.size(); ++r) {
    float width = 0;
    for (auto& w : rows[r]) width += w.width;
    // A trailing blank does not push a centred line off centre.
    if (!rows[r].empty() && !rows[r].back().text.empty() && rows[r].back().text.back() == ' ')
      width -= font->CalcTextSizeA(size, FLT_MAX, 0, " ").x;
    float x = al.find("left") != std::string::npos    ? px.min.x
              : al.find("right") != std::string::npos ? px.max.x - width
                                                      : (px.min.x + px.max.x - width) * 0.5f;
    // The line's extra spacing is split above and below the glyphs: at size 20 a row is 23 tall
    // and the text starts 1.5 down.
    float y = top + lineHeight * static_cast<float>(r) + (lineHeight - size) * 0.5f;
    for (auto& w : rows[r]) {
      list.AddText(font, size, ImVec2(x, y), Col(w.color, alpha), w.text.c_str());
      x += w.width;
    }
  }
}

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A sprite's picture in the image's rectangle, tinted by the image colour as a sprite is:
// its background, its texture over the whole image (cut where the image is only partly
// filled), then each glyph centred in its area at the largest size that fits.
void DrawPicture(ImDrawList& list, const CanvasPainter::Frame& frame, const SpriteAtlas::Picture& picture, const Px& px,
                 ImVec2 fillMax, const Color& tint, float alpha) {
  list.AddRectFilled(px.min, fillMax, Col(Times(picture.background, tint), alpha));
  if (!picture.texture.empty() && frame.textures) {
    unsigned id = frame.textures->Get(picture.texture);
    // The share of the width that is filled becomes the right texture coordinate. An image filled
    // to half shows the left half of its texture at normal proportions instead of squeezing the
    // whole in. The lower bound of 1 guards against dividing by a zero width.
    float filled = (fillMax.x - px.min.x) / std::max(1.f, px.max.x - px.min.x);
    list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)), px.min, fillMax, ImVec2(0, 0),
                  ImVec2(filled, 1), Col(tint, alpha));
  }
  ImFont* iconFont = frame.iconFont;
  if (!iconFont) return;
  float w = px.max.x - px.min.x, h = px.max.y - px.min.y;
  for (auto& g : picture.glyphs) {
    // Glyph areas are fractions of the full rectangle, measured from its top left.
    float x0 = px.min.x + g.area[0] * w, y0 = px.min.y + g.area[1] * h;
    float x1 = px.min.x + g.area[2] * w, y1 = px.min.y + g.area[3] * h;
    float side = std::min(x1 - x0, y1 - y0);
    if (side < 1) continue;
    // The glyph gets a centred square with the area's shorter side. An area of 100 × 40 pixels
    // gives a side of 40, starting 30 from the left and 0 from the top.
    ImVec2 at((x0 + x1 - side) * 0.5f, (y0 + y1 - side) * 0.5f);
    iconFont->RenderChar(&list, side, at, Col(Times(g.color, tint), alpha), static_cast<ImWchar>(g.code));
  }
}

// Whether any of the widget shows: not faded out, not scrolled out of its view.
bool Shown(const WidgetNode& n) {
  if (n.alpha <= 0) return false;
  CanvasRect seen = n.rect.Intersect(n.clip);
  return seen.width() > 0 && seen.height() > 0;
}

}  // namespace

// Works in canvas units, with the font size unscaled, so it can serve the layout as a text
// measure. Three rows at font size 20 give 3 × 20 × 1.15 = 69. Size and width are kept at 1 or
// more.
float CanvasPainter::TextHeight(ImFont* font, const Text& text, float width) {
  auto lines = RichText::Lines(text.text, text.color, text.richText);
  float size = std::max(1.f, static_cast<float>(text.fontSize));
  return static_cast<float>(WrapRows(font, lines, size, std::max(1.f, width)).size()) * size *
         CanvasLayout::kLineSpacing;
}

// Collects texts in draw order by the same visibility test as Draw. The strings are returned as
// stored, before RichText splits them, and a text covered by another widget still counts.
std::vector<std::string> CanvasPainter::ShownTexts(const std::vector<WidgetNode>& layout) {
  std::vector<std::string> texts;
  for (const WidgetNode& n : layout) {
    if (!Shown(n)) continue;
    for (auto& cp : n.object->components())
      if (auto* text = dynamic_cast<Text*>(cp.get());
          text && text->enabled() && !text->destroying() && !text->text.empty())
        texts.push_back(text->text);
  }
  return texts;
}

void CanvasPainter::Draw(ImDrawList& list, const std::vector<WidgetNode>& layout, const Frame& frame) {
  const Letterbox& box = *frame.box;
  float scale = box.scale();
  // One brightness factor per node, at the same index as in the layout.
  std::vector<float> dims(layout.size(), 1.f);
  for (size_t i = 0; i < layout.size(); ++i) {
    const WidgetNode& n = layout[i];
    // Widgets that cannot take input show dimmed, as a phone UI greys them, and so does
    // what lies on them: a caption stays as bright as a button that can be pressed.
    float& dim = dims[i];
    // This relies on parents standing before their children in the list, so the parent's factor is
    // already final.
    if (n.parent >= 0) dim = dims[static_cast<size_t>(n.parent)];
    // Taking the smaller value instead of multiplying keeps a blocked widget inside another
    // blocked one at 0.55 rather than darkening it twice.
    if (auto* s = n.object->GetComponent<Selectable>(); s && s->enabled() && !s->CanReceiveInput())
      dim = std::min(dim, 0.55f);
    // The test comes after the factor is set, because a child can still be visible when its parent
    // is not and needs the inherited value.
    if (!Shown(n)) continue;
    Px px = ToWindow(box, n.rect);
    Px clip = ToWindow(box, n.clip);
    // The clip is intersected with the one already on the list. It is popped after the component
    // loop, so nothing inside that loop may return early.
    list.PushClipRect(clip.min, clip.max, true);
    for (auto& cp : n.object->components()) {
      Component* c = cp.get();
      if (c->destroying() || !c->enabled()) continue;
      if (auto* img = dynamic_cast<Image*>(c)) {
        // Images whose sprite name is a key in renderTextures are left undrawn here.
        if (frame.renderTextures && frame.renderTextures->count(img->sprite)) continue;
        Color color = img->color;
        // Images are dimmed by darkening the colour, so they stay as opaque as before. Text is
        // dimmed through its alpha instead.
        color.r *= dim;
        color.g *= dim;
        color.b *= dim;
        ImVec2 max = px.max;
        // Filling runs from the left: an amount of 0.25 on an image 200 pixels wide draws the
        // first 50.
        if (img->fillAmount < 1) max.x = px.min.x + (px.max.x - px.min.x) * std::clamp(img->fillAmount, 0.f, 1.f);
        // A sprite without a picture shows its colour alone; a name is never drawn as text.
        const SpriteAtlas::Picture* picture =
            frame.sprites && !img->sprite.empty() ? frame.sprites->Find(img->sprite) : nullptr;
        if (picture)
          DrawPicture(list, frame, *picture, px, max, color, n.alpha);
        else
          list.AddRectFilled(px.min, max, Col(color, n.alpha));
      } else if (auto* text = dynamic_cast<Text*>(c)) {
        auto lines = RichText::Lines(text->text, text->color, text->richText);
        // The font size is in canvas units and is scaled to pixels here, just as the rectangle
        // already is.
        DrawText(list, frame.font, px, lines, std::max(1.f, static_cast<float>(text->fontSize) * scale),
                 text->alignment, n.alpha * dim);
      } else if (auto* toggle = dynamic_cast<Toggle*>(c)) {
        // The box is a square at the left edge, centred vertically and at most 48 canvas units
        // high, so a tall toggle doesn't get a huge box.
        float side = std::min(px.max.y - px.min.y, 48 * scale);
        ImVec2 a(px.min.x, (px.min.y + px.max.y - side) * 0.5f), b(a.x + side, a.y + side);
        list.AddRectFilled(a, b, Col({1, 1, 1, 0.9f * dim}, n.alpha), 4 * scale);
        if (toggle->isOn()) {
          // The mark is inset by 22% on each side, so a box of 50 pixels holds a mark of 28.
          float inset = side * 0.22f;
          list.AddRectFilled(ImVec2(a.x + inset, a.y + inset), ImVec2(b.x - inset, b.y - inset),
                             Col(Color::FromBytes(40, 160, 70), n.alpha * dim), 3 * scale);
        }
      } else if (auto* slider = dynamic_cast<Slider*>(c)) {
        // The groove takes a quarter of the height, but at least 2 pixels so it stays visible in
        // small windows.
        float cy = (px.min.y + px.max.y) * 0.5f, th = std::max(2.f, (px.max.y - px.min.y) * 0.25f);
        float t = std::clamp(slider->normalizedValue(), 0.f, 1.f);
        // The knob's centre travels the full width, so at 0 and 1 half of it reaches past the
        // groove and is subject to the node's clip.
        float hx = px.min.x + (px.max.x - px.min.x) * t;
        list.AddRectFilled(ImVec2(px.min.x, cy - th * 0.5f), ImVec2(px.max.x, cy + th * 0.5f),
                           Col({0.2f, 0.2f, 0.2f, 0.8f}, n.alpha), th);
        list.AddRectFilled(ImVec2(px.min.x, cy - th * 0.5f), ImVec2(hx, cy + th * 0.5f),
                           Col(Color::FromBytes(242, 169, 0), n.alpha * dim), th);
        list.AddCircleFilled(ImVec2(hx, cy), std::max(4.f, (px.max.y - px.min.y) * 0.45f),
                             Col(Color::White(), n.alpha * dim));
      } else if (auto* field = dynamic_cast<InputField*>(c)) {
        bool editing = frame.pointer && frame.pointer->editing() == field;
        // During editing the text comes from the pointer, which holds the edit in progress, and
        // not from the field.
        std::string shown = editing ? frame.pointer->editText() : field->text();
        Color color = Color::FromBytes(20, 20, 20);
        // The placeholder gives way as soon as editing starts, so an empty field being edited
        // shows only the caret.
        if (shown.empty() && !editing) {
          shown = field->placeholder;
          color = Color::FromBytes(120, 120, 120);
        }
        if (editing && frame.caretOn) shown += "|";
        // Input text is sized from the field's height, at least 8 pixels, and takes no font size
        // from a component.
        float size = std::max(8.f, (px.max.y - px.min.y) * 0.5f);
        Px inner{ImVec2(px.min.x + 10 * scale, px.min.y), ImVec2(px.max.x - 10 * scale, px.max.y)};
        list.PushClipRect(inner.min, inner.max, true);
        DrawText(list, frame.font, inner, {{TextRun{shown, color}}}, size, "left", n.alpha);
        list.PopClipRect();
        // The frame is drawn after the inner clip is popped, since that clip's side margins would
        // cut off its left and right edges.
        if (editing) list.AddRect(px.min, px.max, Col(Color::FromBytes(242, 169, 0), n.alpha), 0, 0, 3);
      }
    }
    list.PopClipRect();
  }
}

}  // namespace trelvona
