#pragma once
// ENet must be initialised once per process before any host exists; servers and
// clients in one process (tests, the embedded service) share that one initialisation.
namespace trelvona {

class EnetRuntime {
 public:
  // Returns false when the library could not start.
  static bool Ensure();
};

}  // namespace trelvona
