/*
 * Keeps a device's secret key in a file and uses it to seal, open and authenticate data.
 * LoadOrCreate reads the file, moves one of the wrong size aside, and makes a new key when none is
 * left in place. Seal and Open use the stored key with XChaCha20-Poly1305, while Mac uses a second
 * key derived from it, so DeriveMacKey must run before a key object is handed out.
 */
#include "platform/store/device_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/store/file_aside.h"

namespace trelvona {
namespace {

// The key array goes straight to libsodium, so its length is pinned at compile time.
static_assert(DeviceKey::kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// Reads errno at the moment of the call, so callers build their message before close, which may
// change it.
std::string Errno() { return std::strerror(errno); }

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Reads exactly `size` bytes; any other length means the file is not a key of ours.
enum class ReadOutcome { Ok, Missing, WrongSize, Failed };
ReadOutcome ReadKeyFile(const std::filesystem::path& path, unsigned char* key, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only an absent file is Missing; a permission error, for example, is Failed, which keeps
    // LoadOrCreate from making a new key.
    if (errno == ENOENT) return ReadOutcome::Missing;
    error = "cannot read the device key " + path.string() + ": " + Errno();
    return ReadOutcome::Failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = "cannot read the device key " + path.string() + ": " + Errno();
    ::close(fd);
    return ReadOutcome::Failed;
  }
  // Checked on the open descriptor, so the file examined is the very one read below.
  if (!S_ISREG(info.st_mode)) {
    error = "the device key " + path.string() + " is not a regular file";
    ::close(fd);
    return ReadOutcome::Failed;
  }
  // The mask covers the group and other bits: 0644 & 077 is 044, so such a file is narrowed to its
  // owner.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0600) == 0) {
    Log::Warning("profile store: the device key " + path.string() + " was readable by others; it is now 0600");
  }
  // One byte more than a key, so a longer file shows up as 33 bytes instead of 32 without being
  // read to its end.
  unsigned char buffer[DeviceKey::kKeyBytes + 1];
  ssize_t got = 0;
  while (static_cast<std::size_t>(got) < sizeof buffer) {
    ssize_t n = ::read(fd, buffer + got, sizeof buffer - static_cast<std::size_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read the device key " + path.string() + ": " + Errno();
      ::close(fd);
      sodium_memzero(buffer, sizeof buffer);
      return ReadOutcome::Failed;
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  ReadOutcome outcome = ReadOutcome::WrongSize;
  if (static_cast<std::size_t>(got) == DeviceKey::kKeyBytes) {
    std::memcpy(key, buffer, DeviceKey::kKeyBytes);
    outcome = ReadOutcome::Ok;
  }
  sodium_memzero(buffer, sizeof buffer);
  return outcome;
}

// Writes the key whole under a name of this process's own, then links it into place:
// the link fails when a key already exists, so two games starting together on a fresh
// profile agree on one key, and a kill half-way leaves either no key or a whole one.
enum class WriteOutcome { Written, Exists, Failed };
WriteOutcome WriteKeyFile(const std::filesystem::path& path, const unsigned char* key, std::string& error) {
  unsigned char tag[8];
  randombytes_buf(tag, sizeof tag);
  std::string suffix = "." + std::to_string(::getpid()) + "-";
  // Each random byte gives one hex digit from its low four bits, eight in all. Should the name
  // still be taken, O_EXCL makes the open fail instead of reusing that file.
  for (unsigned char c : tag) suffix += "0123456789abcdef"[c & 15];
  std::filesystem::path temporary = path.string() + suffix + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create the device key " + temporary.string() + ": " + Errno();
    return WriteOutcome::Failed;
  }
  // The umask may have removed bits from the mode given to open; this sets exactly 0600.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < DeviceKey::kKeyBytes) {
    ssize_t n = ::write(fd, key + done, DeviceKey::kKeyBytes - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, otherwise the loop could spin for ever.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The contents are flushed before the link, so the final name does not appear ahead of the bytes
  // it stands for.
  ok = ok && ::fsync(fd) == 0;
  if (!ok) error = "cannot write the device key " + temporary.string() + ": " + Errno();
  ::close(fd);
  WriteOutcome outcome = ok ? WriteOutcome::Written : WriteOutcome::Failed;
  // A rename would silently replace a key that another process had just put there.
  if (ok && ::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) {
      outcome = WriteOutcome::Exists;
    } else {
      error = "cannot create the device key " + path.string() + ": " + Errno();
      outcome = WriteOutcome::Failed;
    }
  }
  ::unlink(temporary.c_str());
  if (outcome != WriteOutcome::Written) return outcome;
  // The key's name must reach the disk before any value sealed with the key does.
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return outcome;
}

bool StartSodium(std::string& error) {
  // sodium_init returns 1 when it has already run, so repeated calls pass and only a negative
  // result is a failure.
  if (sodium_init() < 0) {
    error = "profile store: the cryptography library failed to start";
    return false;
  }
  return true;
}

}  // namespace

void DeviceKey::DeriveMacKey() {
  static constexpr char kContext[] = "profile digest";
  // A keyed hash of a fixed text yields the second key. Changing the text would change every
  // digest made by Mac; the - 1 leaves out the terminating zero.
  crypto_generichash(macKey_.data(), macKey_.size(), reinterpret_cast<const unsigned char*>(kContext),
                     sizeof kContext - 1, key_.data(), key_.size());
}

std::unique_ptr<DeviceKey> DeviceKey::Load(const std::filesystem::path& path, Found& found, std::string& error) {
  // Missing and WrongSize return null without touching error, leaving the caller to choose what to
  // do; only Failed comes with a message.
  found = Found::Failed;
  if (!StartSodium(error)) return nullptr;
  std::unique_ptr<DeviceKey> key(new DeviceKey());
  std::string reason;
  switch (ReadKeyFile(path, key->key_.data(), reason)) {
    case ReadOutcome::Ok:
      found = Found::Ok;
      key->DeriveMacKey();
      return key;
    case ReadOutcome::Missing: found = Found::Missing; return nullptr;
    case ReadOutcome::WrongSize: found = Found::WrongSize; return nullptr;
    case ReadOutcome::Failed: break;
  }
  error = "profile store: " + reason;
  return nullptr;
}

std::unique_ptr<DeviceKey> DeviceKey::Create(const std::filesystem::path& path, std::string& error) {
  if (!StartSodium(error)) return nullptr;
  std::unique_ptr<DeviceKey> key(new DeviceKey());
  crypto_aead_xchacha20poly1305_ietf_keygen(key->key_.data());
  std::string reason;
  switch (WriteKeyFile(path, key->key_.data(), reason)) {
    case WriteOutcome::Written: key->DeriveMacKey(); return key;
    case WriteOutcome::Exists: {
      Found found = Found::Failed;
      // Another process linked its key first, so the one generated here is dropped and the file in
      // place is loaded.
      std::unique_ptr<DeviceKey> winner = Load(path, found, error);
      if (!winner && found != Found::Failed)
        error = "profile store: the device key " + path.string() + " another game made is unreadable";
      return winner;
    }
    case WriteOutcome::Failed: break;
  }
  error = "profile store: " + reason;
  return nullptr;
}

std::unique_ptr<DeviceKey> DeviceKey::LoadOrCreate(const std::filesystem::path& path, std::string& error) {
  Found found = Found::Failed;
  std::unique_ptr<DeviceKey> key = Load(path, found, error);
  // Failed ends here: a key that may be intact but could not be read is not replaced.
  if (key || found == Found::Failed) return key;
  if (found == Found::WrongSize) {
    std::filesystem::path aside = FileAside::NameFor(path);
    std::string reason;
    // The move must free the name, since the link in WriteKeyFile fails while it is taken. Data
    // sealed with the old key will not open with the new one.
    if (!FileAside::Move(path, aside, reason)) {
      error = "profile store: the device key " + path.string() + " is damaged and " + reason;
      return nullptr;
    }
    Log::Error("profile store: the device key " + path.string() + " is damaged; moved it to " + aside.string() +
               " and made a new key");
  }
  return Create(path, error);
}

DeviceKey::~DeviceKey() {
  // Unlike a plain memset just before the memory is released, sodium_memzero is not optimised
  // away.
  sodium_memzero(key_.data(), key_.size());
  sodium_memzero(macKey_.data(), macKey_.size());
}

std::array<unsigned char, 32> DeviceKey::Mac(std::string_view message) const {
  std::array<unsigned char, 32> out{};
  crypto_generichash(out.data(), out.size(), Bytes(message), message.size(), macKey_.data(), macKey_.size());
  return out;
}

std::string DeviceKey::Seal(std::string_view plaintext, std::string_view associatedData) const {
  // Layout is nonce, ciphertext, tag: 5 bytes of plaintext become 24 + 5 + 16 = 45.
  std::string sealed(kNonceBytes + plaintext.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // A fresh random nonce per call makes two seals of the same text differ; it is stored in front
  // because Open needs it.
  randombytes_buf(out, kNonceBytes);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceBytes, &written, Bytes(plaintext), plaintext.size(),
                                             Bytes(associatedData), associatedData.size(), nullptr, out, key_.data());
  sealed.resize(kNonceBytes + written);
  return sealed;
}

// The associated data is not stored in the sealed text, so the caller must supply the same bytes
// that Seal was given.
std::optional<std::string> DeviceKey::Open(std::string_view sealed, std::string_view associatedData) const {
  // Also keeps the subtraction below from wrapping; exactly 40 bytes is the sealed form of an
  // empty text.
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  std::string plaintext(sealed.size() - kNonceBytes - kTagBytes, '\0');
  unsigned long long written = 0;
  const unsigned char* nonce = Bytes(sealed);
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plaintext.data()), &written, nullptr, nonce + kNonceBytes,
          sealed.size() - kNonceBytes, Bytes(associatedData), associatedData.size(), nonce, key_.data()) != 0) {
    // Altered bytes, another key or different associated data all end here, and no plaintext is
    // returned.
    return std::nullopt;
  }
  plaintext.resize(written);
  return plaintext;
}

}  // namespace trelvona
