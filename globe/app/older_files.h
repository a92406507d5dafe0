#pragma once
// Versions before the per-user folder wrote their pictures, maps, cloud files,
// presets and camera paths into the program folder and the wallpaper into the
// Windows folder. The first start of this version brings them over.

#include <string>

// Where the older files may lie: the folder the older version published
// ("ProgramFolder", read before this start replaces it) and this program's
// own folder, each with a trailing backslash; the Windows folder for the
// wallpaper image.
struct OlderFileLocations {
    std::string publishedProgramFolder;
    std::string programFolder;
    std::string windowsFolder;
};

// Moves (or, where the old place may not be changed, copies) what an older
// version made into `dataFolder`, keeping every file the data folder already
// has. Runs once: the data folder, published as "DataFolder", marks it done.
// Returns the number of files that arrived.
int bringOverOlderFiles(const OlderFileLocations& from, const std::string& dataFolder);
