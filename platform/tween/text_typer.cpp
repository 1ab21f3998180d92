/*
 * Splits the text into tokens once, in the constructor, and builds each prefix by replaying them.
 * Tokens are offsets into text_ that cover it in order without gaps, so text_ must not change
 * afterwards. Tokenise pairs tags with a stack, and Prefix depends on the resulting nesting to
 * know which tags to close.
 */
#include "platform/tween/text_typer.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "platform/text/utf8.h"

namespace trelvona {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for the negative values a plain char can hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// "<color=#FF0000>" -> "color", "</b>" -> "b", "<size = 20>" -> "size".
std::string_view TagName(std::string_view tag) {
  // Relies on TagLength having accepted the tag, so a letter and a closing '>' are present and the
  // search below succeeds.
  std::size_t from = tag[1] == '/' ? 2 : 1;
  std::size_t to = tag.find_first_of("= >", from);
  return tag.substr(from, to - from);
}

}  // namespace

TextTyper::TextTyper(std::string text, bool richText) : text_(std::move(text)) { Tokenise(richText); }

std::size_t TextTyper::TagLength(std::size_t at) const {
  std::size_t close = text_.find('>', at + 1);
  if (close == std::string::npos) return 0;
  // Another '<' before the '>' makes this one plain text: in "a<b <i>" only "<i>" is a tag.
  if (text_.find('<', at + 1) < close) return 0;
  std::size_t nameAt = at + 1 < text_.size() && text_[at + 1] == '/' ? at + 2 : at + 1;
  // "a < b" and "<3" are text, not tags.
  if (nameAt >= close || !std::isalpha(static_cast<unsigned char>(text_[nameAt]))) return 0;
  return close - at + 1;
}

void TextTyper::Tokenise(bool richText) {
  struct OpenTag {
    std::size_t token;
    std::string_view name;
  };
  std::vector<OpenTag> open;
  const std::string_view all(text_);
  std::size_t i = 0;
  while (i < text_.size()) {
    std::size_t tagLength = richText && text_[i] == '<' ? TagLength(i) : 0;
    if (tagLength == 0) {
      const std::size_t length = DecodeUtf8(all, i).length;
      tokens_.push_back({i, length, Kind::Character, 0});
      ++visibleLength_;
      i += length;
      continue;
    }
    std::string_view tag = all.substr(i, tagLength);
    std::string_view name = TagName(tag);
    std::size_t index = tokens_.size();
    // A tag starts as Lone and changes only when its partner turns up. Lone tags are copied by
    // Prefix but never closed.
    tokens_.push_back({i, tagLength, Kind::Lone, 0});
    if (tag[1] != '/') {
      open.push_back({index, name});
    } else {
      // Pair with the innermost open tag of that name; tags opened inside it and never
      // closed stay unpaired, so the pairs that remain nest properly.
      for (std::size_t s = open.size(); s-- > 0;) {
        if (!SameName(open[s].name, name)) continue;
        tokens_[open[s].token].kind = Kind::Open;
        tokens_[open[s].token].partner = index;
        tokens_[index].kind = Kind::Close;
        // Removes the match and everything opened inside it. In "<b><i>x</b></i>" the late "</i>"
        // therefore finds no partner and both i tags stay Lone.
        open.resize(s);
        break;
      }
    }
    i += tagLength;
  }
}

// For "<b>ab</b>c" a count of 1 stops before b and appends the missing tag, giving "<b>a</b>"; a
// count of 2 copies the real "</b>" on the way.
std::string TextTyper::Prefix(std::size_t count) const {
  if (count >= visibleLength_) return text_;
  std::string out;
  std::vector<std::size_t> open;
  std::size_t shown = 0;
  for (std::size_t index = 0; index < tokens_.size(); ++index) {
    const Token& token = tokens_[index];
    // Once enough is shown, only the closing tags right behind the last character follow.
    if (shown >= count && token.kind != Kind::Close) break;
    if (token.kind == Kind::Character) ++shown;
    if (token.kind == Kind::Open) open.push_back(index);
    // Pairs nest, so the top of the stack is this tag's partner and the stack cannot be empty
    // here.
    if (token.kind == Kind::Close) open.pop_back();
    out.append(text_, token.begin, token.length);
  }
  // Innermost tags close first, each with its own text from the source.
  for (std::size_t o = open.size(); o-- > 0;) {
    const Token& close = tokens_[tokens_[open[o]].partner];
    out.append(text_, close.begin, close.length);
  }
  return out;
}

}  // namespace trelvona
