#pragma once
// The plant server's command line: the plant file's full path, nothing else.

#include <cstddef>
#include <string>

// The manager passes at most this many characters; the library's lookup path
// holds no more.
inline constexpr std::size_t kMaxPlantPathChars = 255;

// The path the command line names. The manager passes it bare; spaces around
// it and one pair of quotes around it, as a person typing it may add, are
// dropped (a path never holds a quote).
std::string plantPathFromCommandLine(const char* commandLine);
