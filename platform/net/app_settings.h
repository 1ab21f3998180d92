#pragma once
// Where and as what a client connects.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/server_address.h"

namespace trelvona {

struct AppSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 7780;
  // Further nodes of the service, tried in turn when the ones before cannot be reached.
  std::vector<ServerAddress> fallbacks;
  // Clients of different app versions never see each other's rooms.
  std::string appVersion = "1.0";
  int sendRate = 10;  // stream ticks per second
  double connectTimeoutSeconds = 5.0;
};

}  // namespace trelvona
