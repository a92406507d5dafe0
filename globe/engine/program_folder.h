#pragma once
// The folder all of the globe program's data files live in: the folder of the
// executable on Windows, the data folder given to the native command.

inline constexpr int kPathCapacity = 260;

// Always ends in a path separator (or is empty before it is set).
extern char programDir[kPathCapacity];

// Sets programDir to a folder, adding the separator when it is missing.
// False (and programDir unchanged) when the folder does not fit.
bool setProgramDir(const char* folder);

// programDir from the executable's full path: everything up to its last
// separator, or the whole path with a separator appended when there is none.
bool setProgramDirFromExecutable(const char* executablePath);
