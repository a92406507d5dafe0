#pragma once
// The per-user folder where a program keeps what it writes: under the user's
// local application data, one folder per product. A standard user may not
// write into the Windows folder or into an all-users program folder, so
// nothing the programs make at run time goes there.

#include <string>

// "<local application data>\Tandemix\<product>\", created when missing. Empty
// when the shell names no such folder or it cannot be made.
std::string userDataFolder(const char* productName);

// The same below a given base folder (ending in a backslash); what the
// function above does once it knows the user's local application data.
std::string productFolderBelow(const std::string& base, const char* productName);

// The files of `fromFolder` matching `pattern` that `toFolder` does not hold
// yet go there (both end in a backslash). With `keepSources` (or when the
// source cannot be removed, as in a read-only program folder) they are
// copied, otherwise moved. A file already at the target is newer and stays.
// Returns the number of files that arrived.
int bringOverFiles(const std::string& fromFolder, const char* pattern, const std::string& toFolder, bool keepSources);

// True when `path` names a file directly inside `folder` (ending in a
// backslash), compared ignoring case.
bool isFileInFolder(const std::string& path, const std::string& folder);
