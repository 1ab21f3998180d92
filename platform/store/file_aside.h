#pragma once
// Moving a damaged store file out of the way instead of deleting it: the player's data
// stays on disk for whoever wants to look at it, and a fresh file can start in its place.
#include <filesystem>
#include <string>
#include <vector>

namespace trelvona {

class FileAside {
 public:
  // A name beside `path` that nothing uses yet: "<name>.corrupt-<yyyymmdd-hhmmss>[-n]".
  static std::filesystem::path NameFor(const std::filesystem::path& path);
  // Moves `path` to `aside`, and its "-wal" and "-shm" companions beside it when present
  // so a moved database still opens with what its WAL held.
  static bool Move(const std::filesystem::path& path, const std::filesystem::path& aside, std::string& error);
  // Moves the files of `directory` named in `names` (with their "-wal" and "-shm"
  // companions; names not present are skipped) together into a new folder beside them,
  // "<prefix>-<yyyymmdd-hhmmss>[-n]", keeping their names. Returns the folder, or an
  // empty path with `error` set (files already moved are moved back).
  static std::filesystem::path KeepTogether(const std::filesystem::path& directory,
                                            const std::vector<std::string>& names, const std::string& prefix,
                                            std::string& error);
};

}  // namespace trelvona
