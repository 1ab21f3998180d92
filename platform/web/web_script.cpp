/*
 * Keeps scripted answers in the order they were added and searches them backwards, so a later rule
 * shadows an earlier one without removing it.
 */
#include "platform/web/web_script.h"

namespace trelvona {

void WebScript::AddRule(std::string pattern, long status, std::string body) {
  rules_.push_back({std::move(pattern), false, status, std::move(body)});
}

void WebScript::AddOffline(std::string pattern) { rules_.push_back({std::move(pattern), true, 0, {}}); }

void WebScript::Clear() { rules_.clear(); }

bool WebScript::Matches(const std::string& pattern, const std::string& url) {
  // Only the part before the star is compared: "ab*" matches "ab" and "abc" but not "a".
  if (!pattern.empty() && pattern.back() == '*') {
    return url.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == url;
}

std::optional<WebResponse> WebScript::Match(const std::string& url) const {
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (!Matches(it->pattern, url)) continue;
    if (it->offline) return WebResponse{0, {}, "offline"};
    return WebResponse{it->status, it->body, {}};
  }
  return std::nullopt;
}

}  // namespace trelvona
