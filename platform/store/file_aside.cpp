#include "platform/store/file_aside.h"

#include <ctime>
#include <system_error>

namespace trelvona {
namespace {

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::filesystem::path FileAside::NameFor(const std::filesystem::path& path) {
  std::string base = path.string() + ".corrupt-" + TimeStamp();
  std::filesystem::path candidate = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(candidate, ec) || std::filesystem::exists(candidate.string() + "-wal", ec);
       ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

bool FileAside::Move(const std::filesystem::path& path, const std::filesystem::path& aside, std::string& error) {
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    error = "cannot move " + path.string() + " to " + aside.string() + ": " + ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path from = path.string() + suffix;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, aside.string() + suffix, ec);
  }
  return true;
}

}  // namespace trelvona
