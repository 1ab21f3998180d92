/*
 * Splits marked-up text into lines of coloured runs. Lines walks the text once, gathering
 * characters in current, while Tag recognises markup and keeps a stack of colours whose top is the
 * one in force. A line break or a tag ends the run. Plain uses the same walk and drops the
 * colours.
 */
#include "app/window/rich_text.h"

#include <map>

namespace trelvona {

namespace {

bool NamedColor(const std::string& name, Color& out) {
  static const std::map<std::string, Color> names{{"red", Color::FromBytes(255, 0, 0)},
                                                  {"green", Color::FromBytes(0, 128, 0)},
                                                  {"blue", Color::FromBytes(0, 0, 255)},
                                                  {"white", Color::White()},
                                                  {"black", Color::Black()},
                                                  {"yellow", Color::FromBytes(255, 255, 0)},
                                                  {"orange", Color::FromBytes(255, 165, 0)},
                                                  {"grey", Color::FromBytes(128, 128, 128)},
                                                  {"gray", Color::FromBytes(128, 128, 128)},
                                                  {"cyan", Color::FromBytes(0, 255, 255)},
                                                  {"magenta", Color::FromBytes(255, 0, 255)}};
  auto it = names.find(name);
  if (it == names.end()) return false;
  out = it->second;
  return true;
}

// Recognises one tag at text[i] ('<'); returns its length (0 when it is not markup).
size_t Tag(const std::string& text, size_t i, std::vector<Color>& colors) {
  // The tag reaches to the nearest '>', whatever lies between. In "a < b > c" that gives " b ",
  // which matches nothing, so the '<' is shown.
  size_t close = text.find('>', i);
  if (close == std::string::npos) return 0;
  std::string tag = text.substr(i + 1, close - i - 1);
  size_t len = close - i + 1;
  if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size") return len;
  if (tag.rfind("size=", 0) == 0) return len;
  if (tag == "/color") {
    // The base colour at the bottom is never popped, so colors.back() stays valid and a surplus
    // closing tag just vanishes.
    if (colors.size() > 1) colors.pop_back();
    return len;
  }
  if (tag.rfind("color=", 0) == 0) {
    std::string v = tag.substr(6);
    // Strips one matching pair of quotes, so "red" in quotes reads as red. The size test stops a
    // lone quote from matching itself.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    Color c;
    // A value that is neither hex nor a known name falls through to 0, and the tag appears as
    // written.
    if (Color::FromHex(v, c) || NamedColor(v, c)) {
      colors.push_back(c);
      return len;
    }
  }
  return 0;
}

}  // namespace

std::vector<std::vector<TextRun>> RichText::Lines(const std::string& text, const Color& base, bool richText) {
  std::vector<std::vector<TextRun>> lines(1);
  std::vector<Color> colors{base};
  std::string current;
  auto flush = [&](const Color& c) {
    // Empty runs are left out, so a blank line is an empty vector.
    if (!current.empty()) lines.back().push_back({current, c});
    current.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      flush(colors.back());
      lines.emplace_back();
      ++i;
      continue;
    }
    if (richText && text[i] == '<') {
      // Taken before Tag, which may push or pop. In "a<color=red>b</color>c", a and c get the base
      // colour and b gets red.
      Color before = colors.back();
      if (size_t len = Tag(text, i, colors)) {
        // The text so far keeps the colour it was written in.
        flush(before);
        i += len;
        continue;
      }
    }
    current += text[i++];
  }
  flush(colors.back());
  return lines;
}

std::string RichText::Plain(const std::string& text) {
  std::string out;
  auto lines = Lines(text, Color::White(), true);
  for (size_t l = 0; l < lines.size(); ++l) {
    // Breaks go between lines only, so blank lines survive and none is added at the end.
    if (l) out += '\n';
    for (auto& r : lines[l]) out += r.text;
  }
  return out;
}

}  // namespace trelvona
