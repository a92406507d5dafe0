#pragma once
// The cloud map that goes with the day maps of one resolution, made from
// whatever composite the program folder holds: the start-up preparation and
// the native render command both come here.

#include <cstdint>
#include <string>

#include "globe/clouds/cloud_generate.h"

// "Clouds (N km).map" in the program folder `folder`.
std::string cloudMapPath(const std::string& folder, int resolution);

// Makes the cloud map that serves the day map `dayMapName` of the program
// folder `folder` unless it is there already: at the day map's own width
// and height, under the name of its resolution. The composite "Clouds.dat"
// (copied from the built-in "Clouds.int" when there is none) is transformed
// and the map generated from it, reporting through the status line; `now`
// moves the generator's random cursor. False when the map cannot be made:
// a day map that is missing or incomplete (a name alone makes nothing), no
// resolution in its name, no composite, a failed step; a half-made map is
// removed. For an urban map (not a colour map) a cloud map that is there is
// kept: the colour maps of its resolution size it.
bool makeCloudMap(const std::string& folder, const char* dayMapName, std::int64_t now);

// The same for a day map of a known size that is still being made (from its
// package's information): a cloud map of resolution `resolution` and that
// size. One of another size is made again.
bool makeCloudMapOfSize(const std::string& folder, int resolution, CloudMapSize size, std::int64_t now);
