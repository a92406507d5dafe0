#pragma once
// The folder all of the globe program's data files live in: the folder of the
// executable on Windows, the data folder given to the native command. The
// program keeps it and hands it to whatever reads or writes there; the
// engine keeps no copy of its own.

#include <string>

// Paths built from the program folder must fit buffers of this many
// characters, the terminating NUL included.
inline constexpr int kPathCapacity = 260;

// `folder` with a path separator at its end. False (and `result` unchanged)
// when it would not leave room in kPathCapacity for the names of its files.
bool programFolderFrom(const char* folder, std::string& result);

// The program folder of an executable's full path: everything up to its last
// separator, or the whole path with a separator appended when there is none.
bool programFolderOfExecutable(const char* executablePath, std::string& result);
