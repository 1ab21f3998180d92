#include "platform/store/profile_stores.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/store/device_key.h"
#include "platform/store/file_aside.h"
#include "platform/store/store_database.h"

namespace trelvona {
namespace {

// Creating and removing a file is the only sure test: permission bits say nothing for
// root, and a read-only mount or a full quota only show on an actual write.
std::optional<std::string> ProbeWritable(const std::filesystem::path& directory) {
  std::filesystem::path probe = directory / (".write-probe-" + std::to_string(::getpid()));
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

// True when at least one sealed value opens with `key`: the key is this profile's, and
// values that do not open were edited.
bool AnyValueOpens(StoreDatabase& database, const DeviceKey& key) {
  bool opens = false;
  database.ForEachRow(StoreTable::Secure, [&](const std::string& name, const StoredRow& row) {
    opens = opens || SecureStore::OpensWith(key, name, row);
  });
  return opens;
}

}  // namespace

ProfileStores::Opened ProfileStores::Open(const std::filesystem::path& dataDirectory) {
  Opened result;
  auto refuse = [&](const std::string& why) {
    result.error = "cannot use the data directory " + dataDirectory.string() + ": " + why;
    result.stores.reset();
    return std::move(result);
  };
  if (dataDirectory.empty()) return refuse("no directory given");
  std::error_code ec;
  std::filesystem::create_directories(dataDirectory, ec);
  if (ec) return refuse(ec.message());
  if (!std::filesystem::is_directory(dataDirectory, ec)) return refuse("not a directory");
  if (std::optional<std::string> why = ProbeWritable(dataDirectory)) return refuse(*why);
  // A write past the file-size limit must fail like a full disk (and be kept for later),
  // not end the game.
  std::signal(SIGXFSZ, SIG_IGN);

  const std::filesystem::path keyPath = dataDirectory / kDeviceKeyFile, dbPath = dataDirectory / kDatabaseFile;
  std::string error;
  std::unique_ptr<StoreDatabase> database = StoreDatabase::Open(dbPath, error);
  if (!database) return refuse(error);
  // Counted before the key is read: a game starting beside this one writes sealed values
  // only after its key is in place.
  std::size_t sealedRows = database->CountRows(StoreTable::Secure);
  DeviceKey::Found found = DeviceKey::Found::Failed;
  std::unique_ptr<DeviceKey> key = DeviceKey::Load(keyPath, found, error);
  if (!key && found == DeviceKey::Found::Failed) return refuse(error);

  std::optional<StoreDatabase::DigestState> digest;
  std::string unopenable;
  if (key) {
    database->UseDigest(*key);
    digest = database->CheckDigest();
    bool keyMayBeForeign =
        *digest == StoreDatabase::DigestState::DoesNotOpen || *digest == StoreDatabase::DigestState::Absent;
    if (sealedRows > 0 && keyMayBeForeign && !AnyValueOpens(*database, *key))
      unopenable = "the device key does not open it";
  } else if (sealedRows > 0) {
    unopenable = found == DeviceKey::Found::Missing ? "its device key is missing" : "its device key is damaged";
  }
  if (!unopenable.empty()) {
    database.reset();
    key.reset();
    digest.reset();
    std::filesystem::path kept =
        FileAside::KeepTogether(dataDirectory, {kDatabaseFile, kDeviceKeyFile}, "profile-kept", error);
    if (kept.empty()) return refuse("the profile cannot be opened (" + unopenable + ") and " + error);
    std::string notice = "Your saved profile could not be opened (" + unopenable +
                         "), so a new profile was started. The old one is kept unchanged in " + kept.string() + ".";
    Log::Error("profile store: " + notice);
    result.notices.push_back(notice);
    found = DeviceKey::Found::Missing;
    database = StoreDatabase::Open(dbPath, error);
    if (!database) return refuse(error);
  }
  bool newKey = !key;
  if (!key) {
    key = found == DeviceKey::Found::WrongSize ? DeviceKey::LoadOrCreate(keyPath, error)
                                               : DeviceKey::Create(keyPath, error);
    if (!key) return refuse(error);
    database->UseDigest(*key);
  }
  if (!digest) digest = database->CheckDigest();
  if (*digest != StoreDatabase::DigestState::Matches) {
    // A new key made for a profile without sealed values cannot open the old digest;
    // there is nothing it could vouch for.
    if (*digest != StoreDatabase::DigestState::Absent && !newKey) {
      std::string notice =
          "Saved values were changed outside the game: a value was removed, renamed or put back from an older copy.";
      Log::Error("profile store: " + dbPath.string() + ": " + notice);
      result.notices.push_back(notice);
    }
    // From here on the profile as it is now is the one the digest vouches for, so the
    // change is reported once.
    database->ResealDigest();
  }
  result.stores.reset(new ProfileStores(std::move(database), std::move(key)));
  return result;
}

ProfileStores::ProfileStores(std::unique_ptr<StoreDatabase> database, std::unique_ptr<DeviceKey> deviceKey)
    : deviceKey_(std::move(deviceKey)),
      database_(std::move(database)),
      secure_(*database_, *deviceKey_),
      plain_(*database_) {}

ProfileStores::~ProfileStores() = default;

const std::filesystem::path& ProfileStores::databasePath() const { return database_->path(); }

}  // namespace trelvona
