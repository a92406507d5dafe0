#pragma once
// Positions, frames and sizes of the plant's nodes. A node keeps only its
// direction and side vector relative to an ancestor's frame; its world frame
// is rebuilt from them, so bending and drooping follow the node's current
// development and moisture and never accumulate.

#include <cstdint>

#include "plant/engine/plant_file.h"

inline constexpr double kQuarterTurn = 1.570796326795;
inline constexpr double kVanishingLength = 1e-10;

struct AncestorSelection {
    std::int32_t orientation;
    std::int32_t tropism;
    std::int32_t direction;
    std::int32_t side;
};

// Negative selectors count generations upwards (-1 the parent), positive ones
// count marked ancestors; 0 or no match gives the root.
AncestorSelection selectAncestors(const Plant& plant, std::uint32_t child, std::int32_t orientationSelector,
                                  std::int32_t tropismSelector, std::int32_t directionSelector,
                                  std::int32_t sideSelector);

// Fills attachment, the two references and the relative vectors of a child
// just appended and initialised, continuing the random draws, then its frame.
void placeChild(Plant& plant, std::uint32_t child);
// Sizes, position and frame of node i >= 1; its parent's frame must be current.
void computeFrame(Plant& plant, std::uint32_t index);
// Frames of nodes 1 .. nodeCount - 1, unless already computed at this age.
void refreshFrames(Plant& plant);
