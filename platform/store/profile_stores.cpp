#include "platform/store/profile_stores.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/store/device_key.h"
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

}  // namespace

ProfileStores::Opened ProfileStores::Open(const std::filesystem::path& dataDirectory) {
  Opened result;
  auto refuse = [&](const std::string& why) {
    result.error = "cannot use the data directory " + dataDirectory.string() + ": " + why;
    return std::move(result);
  };
  if (dataDirectory.empty()) return refuse("no directory given");
  std::error_code ec;
  std::filesystem::create_directories(dataDirectory, ec);
  if (ec) return refuse(ec.message());
  if (!std::filesystem::is_directory(dataDirectory, ec)) return refuse("not a directory");
  if (std::optional<std::string> why = ProbeWritable(dataDirectory)) return refuse(*why);

  std::string error;
  std::unique_ptr<DeviceKey> key = DeviceKey::LoadOrCreate(dataDirectory / kDeviceKeyFile, error);
  if (!key) return refuse(error);
  std::unique_ptr<StoreDatabase> database = StoreDatabase::Open(dataDirectory / kDatabaseFile, error);
  if (!database) return refuse(error);
  result.stores.reset(new ProfileStores(std::move(database), std::move(key)));
  return result;
}

ProfileStores::ProfileStores(std::unique_ptr<StoreDatabase> database, std::unique_ptr<DeviceKey> deviceKey)
    : database_(std::move(database)),
      deviceKey_(std::move(deviceKey)),
      secure_(*database_, *deviceKey_),
      plain_(*database_) {}

ProfileStores::~ProfileStores() = default;

const std::filesystem::path& ProfileStores::databasePath() const { return database_->path(); }

}  // namespace trelvona
