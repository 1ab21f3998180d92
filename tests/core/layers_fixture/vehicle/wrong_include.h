#pragma once
// Never compiled: the layer check must refuse this include of a subsystem built on vehicle.
#include "game/core/profile_keys.h"
#include "game/challenges/parking_detector.h"
