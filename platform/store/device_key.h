#pragma once
// The secret that seals the secure store's values. It is made on first use from the
// system's random source and kept in a file only the user can read, beside the
// database; it never leaves this class.
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace trelvona {

class DeviceKey {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  enum class Found { Ok, Missing, WrongSize, Failed };
  // Reads the key at `path` without making one. `found` says why it returned null;
  // `error` says what failed for Failed.
  static std::unique_ptr<DeviceKey> Load(const std::filesystem::path& path, Found& found, std::string& error);
  // Makes a new key at `path`, unless another process made one first: the key is
  // written whole under a name of this process's own and then linked into place, which
  // fails when the file exists, so exactly one key wins and every other caller reads it.
  static std::unique_ptr<DeviceKey> Create(const std::filesystem::path& path, std::string& error);
  // Load, or Create when the file is missing. A file of the wrong size is moved aside (an
  // error line names both paths) and a new key made. Null with `error` set when no key
  // can be read or written.
  static std::unique_ptr<DeviceKey> LoadOrCreate(const std::filesystem::path& path, std::string& error);
  ~DeviceKey();
  DeviceKey(const DeviceKey&) = delete;
  DeviceKey& operator=(const DeviceKey&) = delete;

  // Authenticated encryption with a fresh random nonce: nonce followed by ciphertext and tag.
  std::string Seal(std::string_view plaintext, std::string_view associatedData) const;
  // nullopt when `sealed` was not made by Seal with this key and this associated data.
  std::optional<std::string> Open(std::string_view sealed, std::string_view associatedData) const;
  // A keyed hash of `message` with a key derived from this one: whoever lacks the device
  // key can neither compute nor predict it.
  std::array<unsigned char, 32> Mac(std::string_view message) const;

 private:
  DeviceKey() = default;
  void DeriveMacKey();
  std::array<unsigned char, kKeyBytes> key_{};
  std::array<unsigned char, 32> macKey_{};
};

}  // namespace trelvona
