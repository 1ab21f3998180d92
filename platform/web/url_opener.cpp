/*
 * Checks an address, records it and passes it to the opener program as a single argument.
 */
#include "platform/web/url_opener.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/log.h"

namespace trelvona {

UrlOpener::UrlOpener(bool launch, std::string program) : launch_(launch), program_(std::move(program)) {}

bool UrlOpener::IsWebAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  size_t hostStart = lower.rfind("http://", 0) == 0 ? 7 : lower.rfind("https://", 0) == 0 ? 8 : 0;
  // A scheme with no host is not a page.
  return hostStart != 0 && url.size() > hostStart && url[hostStart] != '/';
}

bool UrlOpener::Open(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warning("refusing to open a non-web address");
    return false;
  }
  // Recorded before the launch, so an address stays listed even if the opener fails to start.
  opened_.push_back(url);
  if (!launch_) return true;
  return launcher_.Launch({program_, url});
}

}  // namespace trelvona
