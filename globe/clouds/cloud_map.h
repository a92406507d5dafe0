#pragma once
// The cloud map that goes with the day maps of one resolution, made from
// whatever composite the program folder holds: the start-up preparation and
// the native render command both come here.

#include <cstdint>
#include <string>

// "Clouds (N km).map" in the program folder `folder`.
std::string cloudMapPath(const std::string& folder, int resolution);

// Makes the cloud map of a resolution unless it is there already: the
// composite "Clouds.dat" (copied from the built-in "Clouds.int" of
// `builtInFolder`, or of `folder` when that is empty, when there is none) is
// transformed and the map generated from it, reporting through the status
// line; `now` moves the generator's random cursor. False when the map cannot
// be made (no resolution, no composite, a failed step); a half-made map is
// removed.
bool makeCloudMap(const std::string& folder, int resolution, std::int64_t now, const std::string& builtInFolder = {});
