/*
 * Renames database files out of the way under time-stamped names that are still free, so that a
 * fresh file can start at the old path. One route keeps a single database beside its old place:
 * NameFor picks the target and Move does the renames. The other, KeepTogether, gathers several
 * databases in a new folder and tries to undo its moves when one of them fails.
 */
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
  // Numbering starts at 2, so a second name wanted within the same second ends in "-2". The "-wal"
  // name is tested as well because a rename would replace a companion already lying there.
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

std::filesystem::path FileAside::KeepTogether(const std::filesystem::path& directory,
                                              const std::vector<std::string>& names, const std::string& prefix,
                                              std::string& error) {
  std::string base = (directory / (prefix + "-" + TimeStamp())).string();
  std::filesystem::path folder = base;
  std::error_code ec;
  // For a directory that already exists, create_directory returns false without setting ec, and
  // the loop tries the next number. A set ec ends it.
  for (int n = 2; !std::filesystem::create_directory(folder, ec); ++n) {
    if (ec) {
      error = "cannot create " + folder.string() + ": " + ec.message();
      return {};
    }
    folder = base + "-" + std::to_string(n);
  }
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;
  for (const std::string& name : names) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::path from = directory / (name + suffix), to = folder / (name + suffix);
      if (!std::filesystem::exists(from, ec)) continue;
      std::filesystem::rename(from, to, ec);
      if (ec) {
        error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
        // Undone from last to first. The remove deletes the folder only if it is empty, so a file
        // that could not go back stays there.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) std::filesystem::rename(it->second, it->first, ec);
        std::filesystem::remove(folder, ec);
        return {};
      }
      moved.emplace_back(from, to);
    }
  }
  return folder;
}

}  // namespace trelvona
