#pragma once
// Splits a text into what a reader sees and the rich-text tags around it, so that a
// typing animation can show the first n visible characters. Tags are never cut and
// every tag opened in a prefix is closed at its end; a UTF-8 character counts as one.
#include <cstddef>
#include <string>
#include <vector>

namespace trelvona {

class TextTyper {
 public:
  // Without rich text, '<' and '>' are ordinary characters.
  TextTyper(std::string text, bool richText);

  std::size_t VisibleLength() const { return visibleLength_; }
  // The text up to and including the count-th visible character, with the tags that
  // follow it closed and any tag still open closed too.
  std::string Prefix(std::size_t count) const;
  const std::string& Text() const { return text_; }

 private:
  enum class Kind { Character, Open, Close, Lone };
  struct Token {
    std::size_t begin, length;
    Kind kind;
    std::size_t partner;  // for a paired Open: the index of its Close
  };

  void Tokenise(bool richText);
  std::size_t TagLength(std::size_t at) const;

  std::string text_;
  std::vector<Token> tokens_;
  std::size_t visibleLength_ = 0;
};

}  // namespace trelvona
