#pragma once
// The in-game console: each entered line runs through the automation script interpreter
// against the running game, and the console keeps what was entered and what came back.
#include <string>
#include <vector>

namespace trelvona {

class ScriptRunner;

class Console {
 public:
  struct Entry {
    std::string line;
    std::string result;  // the interpreter's message, or "ok"
    bool failed = false;
  };
  explicit Console(ScriptRunner& runner) : runner_(runner) {}

  bool open = false;
  void Toggle() { open = !open; }
  // Runs one line (blank lines are ignored) and returns its entry.
  const Entry* Submit(const std::string& line);
  const std::vector<Entry>& history() const { return history_; }
  // Older entered lines for the up/down keys; index 0 is the newest.
  std::string Recall(size_t back) const;

 private:
  ScriptRunner& runner_;
  std::vector<Entry> history_;
};

}  // namespace trelvona
