#pragma once
// Scripted answers for headless runs: rules of the form `URL STATUS BODY` or
// `URL offline`. A URL matches exactly, or, when it ends in '*', every address that
// starts with what comes before the star; "*" alone matches everything. The latest
// matching rule wins.
#include <optional>
#include <string>
#include <vector>

#include "platform/web/web_response.h"

namespace trelvona {

class WebScript {
 public:
  void AddRule(std::string pattern, long status, std::string body);
  void AddOffline(std::string pattern);
  void Clear();
  // The answer for `url`, or nothing when no rule matches.
  std::optional<WebResponse> Match(const std::string& url) const;

 private:
  struct Rule {
    std::string pattern;
    bool offline;
    long status;
    std::string body;
  };
  static bool Matches(const std::string& pattern, const std::string& url);
  std::vector<Rule> rules_;
};

}  // namespace trelvona
