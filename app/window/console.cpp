/*
 * Runs entered lines through the script runner and records each with its outcome, so that Recall
 * can read them back from the newest end.
 */
#include "app/window/console.h"

#include "app/runtime/script_runner.h"

namespace trelvona {

const Console::Entry* Console::Submit(const std::string& line) {
  if (line.find_first_not_of(" \t") == std::string::npos) return nullptr;
  LineResult r = runner_.RunLine(line);
  Entry e;
  e.line = line;
  e.failed = r.status != LineStatus::Ok;
  e.result = !r.message.empty() ? r.message : e.failed ? "failed" : "ok";
  history_.push_back(e);
  // A long session keeps the last screens' worth.
  if (history_.size() > 500) history_.erase(history_.begin(), history_.begin() + 100);
  // Points into history_, so it holds only until the next Submit.
  return &history_.back();
}

std::string Console::Recall(size_t back) const {
  if (back >= history_.size()) return "";
  return history_[history_.size() - 1 - back].line;
}

}  // namespace trelvona
