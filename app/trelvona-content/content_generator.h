#pragma once
// The parts of the content tool. Each part of the game that has generated content (level
// sets, the car catalogue, missions, ...) adds one generator in its own .cpp file of this
// folder; `trelvona-content generate` runs them all, `check` validates what is there.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace trelvona {

struct ContentContext {
  std::filesystem::path contentDir;  // where the files go (generate) or are read (check)
  unsigned seed = 1;
};

struct ContentGenerator {
  std::string name;
  // Writes the generator's files under contentDir; returns "" or what went wrong.
  std::function<std::string(const ContentContext&)> generate;
  // Checks the files under contentDir; returns one message per problem, naming the file,
  // the object and the field.
  std::function<std::vector<std::string>(const ContentContext&)> check;
};

class ContentGenerators {
 public:
  static std::vector<ContentGenerator>& All();
  static bool Add(ContentGenerator g) {
    All().push_back(std::move(g));
    return true;
  }
};

// Writes text to a file only when it differs, so regenerating leaves unchanged files
// (and their timestamps) alone. Returns "" or what went wrong.
std::string WriteIfChanged(const std::filesystem::path& file, const std::string& text);

}  // namespace trelvona
