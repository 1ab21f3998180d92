#pragma once
// The night city's traffic package: a fixed fleet of traffic cars kept in a pool. While
// pooling is on, pooled cars are put back on free lanes one by one; moving every car to
// the pool clears the roads.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class AITrafficController : public Component {
  TRELVONA_COMPONENT(AITrafficController)
 public:
  Ref<GameObject> lanes;
  int carCount = 10;
  bool usePooling = true;
  float spawnInterval = 0.5f;  // seconds between two cars leaving the pool
  int seed = 1;
  float spawnClearance = 12;

  static constexpr const char* kRoadName = "AITrafficCars";
  static constexpr const char* kPoolName = "AITrafficPool";

  void Describe(Fields& f) override;
  void Awake() override;
  void Update() override;

  void MoveAllCarsToPool();
  int CarsOnRoad() const;

 private:
  void ReleaseOne();
  GameObject* road_ = nullptr;
  GameObject* pool_ = nullptr;
  float sinceSpawn_ = 0;
  size_t nextStart_ = 0;
};

}  // namespace trelvona
