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

  // Reads the key at `path`, creating it (mode 0600) when the file is missing. A file of
  // the wrong size is moved aside (an error line names both paths) and a new key made;
  // the values sealed with the old one then fail to open and are reported as tampered.
  // Null with `error` set when no key can be read or written.
  static std::unique_ptr<DeviceKey> LoadOrCreate(const std::filesystem::path& path, std::string& error);
  ~DeviceKey();
  DeviceKey(const DeviceKey&) = delete;
  DeviceKey& operator=(const DeviceKey&) = delete;

  // Authenticated encryption with a fresh random nonce: nonce followed by ciphertext and tag.
  std::string Seal(std::string_view plaintext, std::string_view associatedData) const;
  // nullopt when `sealed` was not made by Seal with this key and this associated data.
  std::optional<std::string> Open(std::string_view sealed, std::string_view associatedData) const;

 private:
  DeviceKey() = default;
  std::array<unsigned char, kKeyBytes> key_{};
};

}  // namespace trelvona
