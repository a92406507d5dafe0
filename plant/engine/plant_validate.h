#pragma once
// The checks a plant from an untrusted file passes before anything follows
// its offsets.

#include "plant/engine/plant_file.h"

// Checks every offset, count and size the simulation and the drawing follow,
// for the plant's header, species data and nodes. True when all lie inside.
bool validatePlantData(const Plant& plant);
