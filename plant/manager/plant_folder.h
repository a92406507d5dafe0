#pragma once
// Where the plants live: a "Data" folder in the user's own Leafkeeper folder,
// since every plant server rewrites its plant file and a standard user may
// not write into the program folder. The program folder's "Data" holds the
// plants as shipped; the first start brings them, and the plants an older
// version grew in its program folder, over.

#include <string>

// "<user's Leafkeeper folder>Data\", made when missing; the program folder's
// "Data\" when the user has no such folder.
std::string userPlantFolder(const std::string& programDir);

// Once per user (the plant folder, published as "DataFolder" in the key at
// `keyPath`, marks it done): copies the plants (".PLT" and their ".PIM"
// pictures) of the older installation named by "SetupPath" and then the
// shipped ones of `programDir` that `plantFolder` does not hold yet. The
// installed files stay. Returns the number of files copied.
int bringOverPlants(const std::string& programDir, const std::string& plantFolder, const char* keyPath);
